#pragma once
// Ferntrace's own Chromium driver: the DevTools protocol over --remote-debugging-pipe.
//
//   using namespace ft::browser;
//   auto browser = Browser::launch({.headless = true});
//   auto context = browser->new_context({.viewport = {1440, 1000}, .user_agent = "Ferntrace/1.0"});
//   auto page = context->new_page();
//   page->navigate("https://example.org/", std::chrono::milliseconds(90000));
//   std::string heading = page->text("h1", std::chrono::milliseconds(3500));
//   nlohmann::json height = page->evaluate("document.documentElement.scrollHeight");
//   nlohmann::json cards = page->evaluate_function(CARD_SCRIPT);  // a function of no arguments
//   context->close();
//   browser->close();
//
// Every call blocks the calling thread up to its deadline and reports failures as
// ft::BrowserError (ft::BrowserTimeout for deadlines). Objects close themselves when destroyed;
// the Chromium process never outlives the Browser object or the thread that launched it, so
// launch on the thread that keeps the browser for its whole run.
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "browser/browser_context.h"
#include "browser/browser_error.h"
#include "browser/page.h"
#include "browser/proxy_login.h"

namespace ft::browser {

class ChromiumProcess;

struct LaunchOptions {
  bool headless = true;
  // A pause before every page action, so that a watching operator can follow a visible run.
  std::chrono::milliseconds slow_motion{0};
  std::chrono::milliseconds timeout{30000};
};

struct ContextOptions {
  Viewport viewport;
  std::string user_agent{};  // empty keeps Chromium's own
};

class Browser {
 public:
  // Starts Chromium (see find_chromium_executable) and waits until it answers. The proxy of the
  // environment is given without its login, which every page answers the proxy with instead.
  static std::unique_ptr<Browser> launch(const LaunchOptions& options = {});
  ~Browser();  // close()
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  std::unique_ptr<BrowserContext> new_context(const ContextOptions& options = {});

  // Chromium's product name and version, e.g. "Chrome/120.0.6099.224".
  std::string version();

  pid_t process_id() const;

  // True once the Chromium process has ended, killed or crashed included.
  bool has_exited() const;

  // Asks Chromium to quit, kills what is left of its process group, removes its user data and
  // fails every call still waiting. Never throws.
  void close();

 private:
  Browser(std::unique_ptr<ChromiumProcess> process, std::shared_ptr<CdpConnection> connection,
          const LaunchOptions& options, std::vector<ProxyLogin> proxy_logins);

  std::unique_ptr<ChromiumProcess> process_;
  std::shared_ptr<CdpConnection> connection_;
  LaunchOptions options_;
  std::vector<ProxyLogin> proxy_logins_;
  bool closed_ = false;
};

}  // namespace ft::browser
