/*
 * Starts a Chromium process that speaks DevTools over two socket pairs, and later ends it and
 * removes its folder. The constructor builds arguments, environment and descriptors before fork(),
 * because the child may not allocate memory. The child puts its ends on descriptors 3 and 4 and
 * execs, while the parent wraps the other two ends in a transport that the caller takes over. Both
 * the destructor and a failed constructor go through terminate(), and pid_ and reaped_ tell it
 * whether a process is left to kill and reap.
 */
#include "browser/chromium_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include "browser/browser_error.h"
#include "browser/proxy_flags.h"
#include "browser/temp_directory.h"
#include "browser/user_data_folder.h"

namespace ft::browser {
namespace {

// The file type is checked as well because X_OK on a directory only means it may be searched. With
// the error_code overload a missing path gives false instead of an exception.
bool is_executable_file(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

// Reads errno, so call it straight after the failed call, before another library call can
// overwrite it.
std::string system_error_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

std::vector<std::string> chromium_arguments(const std::filesystem::path& executable,
                                            const std::filesystem::path& user_data_dir, bool headless,
                                            const ProxyEnvironment& proxy) {
  std::vector<std::string> args{
      executable.string(),
      "--remote-debugging-pipe",
      "--user-data-dir=" + user_data_dir.string(),
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--disable-dev-shm-usage",
      // A page waiting in a background window must not be throttled while we poll it.
      "--disable-background-timer-throttling",
      "--disable-backgrounding-occluded-windows",
      "--disable-renderer-backgrounding",
      "--password-store=basic",
      "--use-mock-keychain",
  };
  for (auto& flag : chromium_proxy_flags(proxy)) args.push_back(std::move(flag));
  if (headless) args.emplace_back("--headless");
  // Chromium refuses to start its sandbox as root; everywhere else the sandbox stays on.
  if (::geteuid() == 0) args.emplace_back("--no-sandbox");
  // Pages come from Target.createTarget; a start-up tab would only spend a renderer's start-up.
  args.emplace_back("--no-startup-window");
  return args;
}

// Our environment, with TMPDIR naming the folder chosen for temporary folders, so that Chromium
// keeps its own there as well and never meets a TMPDIR it cannot use.
std::vector<std::string> chromium_environment(const std::filesystem::path& temp_dir) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    // The inherited entry is dropped, not just followed by ours, since a lookup may stop at the
    // first of two equal names. The "=" in the prefix keeps variables whose names merely begin
    // with TMPDIR.
    if (std::string_view(*variable).starts_with("TMPDIR=")) continue;
    variables.emplace_back(*variable);
  }
  variables.push_back("TMPDIR=" + temp_dir.string());
  return variables;
}

// Both ends can read and write; the field names say which process keeps which end.
struct SocketPair {
  int parent = -1;
  int child = -1;
};

SocketPair make_socket_pair() {
  int fds[2];
  // Close-on-exec keeps these descriptors out of programs started elsewhere in the process. The
  // browser still gets its ends, because copies made by dup2 do not inherit the flag.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    throw BrowserError(system_error_text("Could not create the DevTools pipe"));
  }
  return {fds[0], fds[1]};
}

// Runs in the forked child: only async-signal-safe calls until exec.
[[noreturn]] void exec_chromium(char* const argv[], char* const envp[], int command_end, int reply_end, int null_fd,
                                int stderr_fd, pid_t parent) {
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // If the launching process died before prctl took effect, no death signal will come. A changed
  // parent id reveals that case.
  if (::getppid() != parent) ::_exit(127);
  // Lift every end above 4 first, so that no dup2 below overwrites an end still needed.
  const int command_high = ::fcntl(command_end, F_DUPFD, 10);
  // F_DUPFD takes the lowest free descriptor from 10 up. Were reply_end 3, for example, putting
  // the command end on 3 would close it before it reached 4.
  const int reply_high = ::fcntl(reply_end, F_DUPFD, 10);
  const int null_high = ::fcntl(null_fd, F_DUPFD, 10);
  const int stderr_high = ::fcntl(stderr_fd, F_DUPFD, 10);
  if (command_high < 0 || reply_high < 0 || null_high < 0 || stderr_high < 0) ::_exit(127);
  // Standard input and output go to /dev/null and error output to the log; 3 carries commands in
  // and 4 carries replies out.
  if (::dup2(null_high, 0) < 0 || ::dup2(null_high, 1) < 0 || ::dup2(stderr_high, 2) < 0 ||
      ::dup2(command_high, 3) < 0 || ::dup2(reply_high, 4) < 0) {
    ::_exit(127);
  }
  // Nothing else of ours (listening sockets, files) may live on in the browser.
  ::close_range(5, ~0U, 0);
  ::execve(argv[0], argv, envp);
  ::_exit(127);
}

}  // namespace

std::filesystem::path find_chromium_executable() {
  // A variable set to an empty string counts as unset. A non-empty one is binding: if its folder
  // has no usable executable the search fails here and does not fall back to PATH.
  if (const char* folder = std::getenv(BROWSERS_PATH_VARIABLE); folder != nullptr && *folder != '\0') {
    const auto candidate = std::filesystem::path(folder) / "chromium";
    if (is_executable_file(candidate)) return candidate;
    throw BrowserError(std::string("No executable named chromium in the folder ") + folder + " named by " +
                       BROWSERS_PATH_VARIABLE + ". Point it at the folder of the Chromium build or unset it.");
  }
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    // By convention an empty PATH entry means the current directory; it is skipped here.
    if (dir.empty()) continue;
    const auto candidate = std::filesystem::path(dir) / "chromium";
    if (is_executable_file(candidate)) return candidate;
  }
  throw BrowserError("Chromium was not found on PATH. Install the chromium package or set " +
                     std::string(BROWSERS_PATH_VARIABLE) + " to a folder that holds a chromium executable.");
}

ChromiumProcess::ChromiumProcess(const std::filesystem::path& executable, bool headless,
                                 const ProxyEnvironment& proxy) {
  const auto temp_dir = browser_temp_directory();
  remove_abandoned_user_data_folders(temp_dir);
  folder_ = std::make_unique<UserDataFolder>(temp_dir);
  user_data_dir_ = folder_->profile();
  stderr_path_ = folder_->path() / "chromium.log";
  // Holds the descriptors this constructor must still close if a later step throws, so add each
  // one right after opening it.
  std::vector<int> to_close;
  try {
    std::filesystem::create_directory(user_data_dir_);
    const SocketPair commands = make_socket_pair();
    to_close = {commands.parent, commands.child};
    const SocketPair replies = make_socket_pair();
    to_close.insert(to_close.end(), {replies.parent, replies.child});
    const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd < 0) throw BrowserError(system_error_text("Could not open /dev/null"));
    to_close.push_back(null_fd);
    const int stderr_fd = ::open(stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (stderr_fd < 0) throw BrowserError(system_error_text("Could not create Chromium's log file"));
    to_close.push_back(stderr_fd);

    const auto args = chromium_arguments(executable, user_data_dir_, headless, proxy);
    std::vector<char*> argv;
    // The pointers borrow from args, which must stay alive and unchanged until the fork. execve
    // does not modify the strings, so the const_cast is harmless.
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const auto environment = chromium_environment(temp_dir);
    std::vector<char*> envp;
    for (const auto& variable : environment) envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);

    // Taken before the fork so that the child can compare it with getppid().
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) throw BrowserError(system_error_text("Could not start Chromium"));
    // Does not return, so the child cannot reach the parent's code or the catch block below. A
    // failed exec shows up only as an exit with status 127, not as an exception here.
    if (pid_ == 0) exec_chromium(argv.data(), envp.data(), commands.child, replies.child, null_fd, stderr_fd, parent);
    // Also set from here, so the group exists before anyone tries to kill it.
    ::setpgid(pid_, pid_);

    // As long as the parent kept a copy of the child's ends, it would see no end of stream when
    // the browser goes away.
    for (int fd : {commands.child, replies.child, null_fd, stderr_fd}) ::close(fd);
    // Four of these are closed now and the other two go to the transport. Closing a number again
    // in the catch block could hit a descriptor opened meanwhile by another thread.
    to_close.clear();
    transport_ = std::make_unique<PipeTransport>(commands.parent, replies.parent);
  } catch (...) {
    for (int fd : to_close) ::close(fd);
    // A constructor that throws gets no destructor call, so the clean-up happens here. When no
    // child was started, pid_ is not positive and only the transport and folder are dealt with.
    terminate(std::chrono::milliseconds(0));
    throw;
  }
}

ChromiumProcess::~ChromiumProcess() { terminate(std::chrono::milliseconds(0)); }

// Leaves transport_ null, so a second call returns null and terminate() no longer affects the
// transport handed out.
std::unique_ptr<PipeTransport> ChromiumProcess::take_transport() { return std::move(transport_); }

bool ChromiumProcess::has_exited() const {
  if (pid_ <= 0 || reaped_) return true;
  siginfo_t info{};
  // waitid also returns 0 while the child is still running, leaving si_pid at 0, hence the second
  // test. WNOWAIT keeps the ended process unreaped, which reserves its id for the kill in
  // terminate().
  return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_;
}

// Keeps a sliding window of non-empty lines: with max_lines 6, reading a seventh drops the first.
// A log that cannot be opened gives an empty string, so call this before terminate() removes the
// folder.
std::string ChromiumProcess::error_output_tail(std::size_t max_lines) const {
  std::ifstream in(stderr_path_);
  std::deque<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    lines.push_back(line);
    if (lines.size() > max_lines) lines.pop_front();
  }
  std::string tail;
  for (const auto& line : lines) tail += (tail.empty() ? "" : "\n") + line;
  return tail;
}

void ChromiumProcess::terminate(std::chrono::milliseconds grace) {
  if (pid_ > 0 && !reaped_) {
    const auto deadline = std::chrono::steady_clock::now() + grace;
    // Polls every 20 ms; with zero grace the deadline has already passed and the kill follows at
    // once.
    while (!has_exited() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The leader is still unreaped here, so its group id cannot have been reused.
    ::kill(-pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
  }
  // The folder goes last, once the browser is reaped and can no longer write its profile there.
  transport_.reset();
  if (folder_) folder_->remove();
}

}  // namespace ft::browser
