/*
 * Starts a Chromium process, waits until it answers, and later takes it down again, with one
 * DevTools connection carrying every command. launch hands the process's transport to the
 * connection and builds a Browser only after a first reply. Contexts made here share that
 * connection. Teardown runs in a fixed order: ask Chromium to quit, stop the reader, end the
 * command stream, terminate the process.
 */
#include "browser/browser.h"

#include <thread>

#include "browser/chromium_process.h"

namespace ft::browser {
namespace {

constexpr std::chrono::milliseconds CLOSE_GRACE{2000};

// Waits at most 50 rounds of 20 ms, one second in all, for the process to end, so that a crash at
// start is reported as an exit and not as the pipe error it caused.
std::string launch_failure(ChromiumProcess& process, const BrowserError& error) {
  // The pipe may report the end a moment before the process is gone.
  for (int i = 0; i < 50 && !process.has_exited(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::string message = process.has_exited() ? "Chromium exited before it was ready."
                                             : std::string("Chromium did not become ready: ") + error.what();
  if (const auto tail = process.error_output_tail(); !tail.empty()) message += "\n" + tail;
  return message;
}

}  // namespace

std::unique_ptr<Browser> Browser::launch(const LaunchOptions& options) {
  const ProxyEnvironment proxy = read_proxy_environment();
  auto process = std::make_unique<ChromiumProcess>(find_chromium_executable(), options.headless, proxy);
  auto connection = std::make_shared<CdpConnection>(process->take_transport());
  try {
    connection->call("Browser.getVersion", nlohmann::json::object(), "", options.timeout);
  } catch (const BrowserError& error) {
    // Composed while the process is still untouched: after terminate, has_exited could no longer
    // tell a hang from a crash.
    const std::string message = launch_failure(*process, error);
    connection->shut_down("Chromium did not start.");
    process->terminate(std::chrono::milliseconds(0));
    throw BrowserError(message);
  }
  return std::unique_ptr<Browser>(new Browser(std::move(process), std::move(connection), options, proxy_logins(proxy)));
}

Browser::Browser(std::unique_ptr<ChromiumProcess> process, std::shared_ptr<CdpConnection> connection,
                 const LaunchOptions& options, std::vector<ProxyLogin> proxy_logins)
    : process_(std::move(process)),
      connection_(std::move(connection)),
      options_(options),
      proxy_logins_(std::move(proxy_logins)) {}

Browser::~Browser() { close(); }

std::unique_ptr<BrowserContext> Browser::new_context(const ContextOptions& options) {
  const auto created =
      connection_->call("Target.createBrowserContext", {{"disposeOnDetach", true}}, "", COMMAND_TIMEOUT);
  const PageSettings settings{options.viewport, options.user_agent, !options_.headless, options_.slow_motion,
                              proxy_logins_};
  return std::make_unique<BrowserContext>(connection_, created.at("browserContextId").get<std::string>(), settings);
}

std::string Browser::version() {
  return connection_->call("Browser.getVersion", nlohmann::json::object(), "", COMMAND_TIMEOUT)
      .value("product", std::string());
}

pid_t Browser::process_id() const { return process_->pid(); }

bool Browser::has_exited() const { return process_->has_exited(); }

void Browser::close() {
  if (closed_) return;
  // Set before any work, so the destructor's call after an explicit close returns at once and
  // sends no second Browser.close.
  closed_ = true;
  try {
    connection_->call("Browser.close", nlohmann::json::object(), "", CLOSE_GRACE);
  } catch (const BrowserError&) {
    // Already gone, or too slow to say goodbye: the process group is killed below.
  }
  connection_->shut_down("The browser was closed.");
  connection_->close_commands();
  process_->terminate(CLOSE_GRACE);
}

}  // namespace ft::browser
