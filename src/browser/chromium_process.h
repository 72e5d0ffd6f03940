#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "browser/pipe_transport.h"
#include "browser/user_data_folder.h"
#include "core/proxy_environment.h"

namespace ft::browser {

// Names the folder that holds the Chromium build to launch (the packaged form sets it).
inline constexpr const char* BROWSERS_PATH_VARIABLE = "FERNTRACE_BROWSERS_PATH";

// The chromium executable inside $FERNTRACE_BROWSERS_PATH when set, else `chromium` on PATH.
// Throws BrowserError naming where it looked.
std::filesystem::path find_chromium_executable();

// One running Chromium with its DevTools pipe and its throw-away user data (folders that
// earlier processes left behind when they died are swept away before it starts).
// The process runs in its own process group and is killed with SIGKILL when the thread that
// launched it ends, so no browser outlives the application.
class ChromiumProcess {
 public:
  // Starts the browser behind `proxy`; take_transport() then gives the connected DevTools pipe.
  ChromiumProcess(const std::filesystem::path& executable, bool headless, const ProxyEnvironment& proxy);
  ~ChromiumProcess();  // terminate() without grace
  ChromiumProcess(const ChromiumProcess&) = delete;
  ChromiumProcess& operator=(const ChromiumProcess&) = delete;

  std::unique_ptr<PipeTransport> take_transport();
  pid_t pid() const { return pid_; }

  // True once the browser process has ended (it is not reaped here).
  bool has_exited() const;

  // The last lines the browser wrote to its error output, for launch failures.
  std::string error_output_tail(std::size_t max_lines = 6) const;

  // Waits up to `grace` for the browser to leave on its own, then kills its whole
  // process group, reaps it and removes the temporary folder. Safe to call twice.
  void terminate(std::chrono::milliseconds grace);

 private:
  std::unique_ptr<UserDataFolder> folder_;
  std::filesystem::path user_data_dir_;
  std::filesystem::path stderr_path_;
  std::unique_ptr<PipeTransport> transport_;
  pid_t pid_ = -1;
  bool reaped_ = false;
};

}  // namespace ft::browser
