#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "browser/cdp_session.h"
#include "browser/navigation_watcher.h"
#include "browser/proxy_login.h"

namespace ft::browser {

struct Viewport {
  int width = 1280;
  int height = 720;
};

// How a page is set up when it opens.
struct PageSettings {
  Viewport viewport;
  std::string user_agent{};  // empty keeps Chromium's own
  bool visible_window = false;
  std::chrono::milliseconds slow_motion{0};
  std::vector<ProxyLogin> proxy_logins{};  // answered when the proxy asks; none turns the answering off
};

// One tab: navigation, element reads, scripts and the mouse wheel. Calls block the calling
// thread; each has a deadline and throws BrowserError when it cannot be met.
class Page {
 public:
  Page(std::shared_ptr<CdpConnection> connection, std::string target_id, std::string session_id,
       const PageSettings& settings);
  ~Page();  // close()
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  // Loads `url` and returns once its document is parsed (DOM content loaded).
  // Fails with the network error ("net::ERR_... at URL") or "Timeout {n}ms exceeded. ...".
  void navigate(const std::string& url, std::chrono::milliseconds timeout);

  // The document's current address, including client-side changes.
  std::string url();

  // Rendered text of the first element matching `selector`, waiting up to `timeout` for one.
  std::string text(const std::string& selector, std::chrono::milliseconds timeout);

  // An attribute of the first match as written; empty when the element lacks it (only the
  // element is waited for, not the attribute).
  std::optional<std::string> attribute(const std::string& selector, const std::string& name,
                                       std::chrono::milliseconds timeout);

  // Calls the JavaScript function `function_source` with the first match, waiting up to
  // `timeout` for one, and returns the function's result.
  nlohmann::json evaluate_on_first(const std::string& selector, const std::string& function_source,
                                   std::chrono::milliseconds timeout);

  // Calls the JavaScript function `function_source` once with the array of all current
  // matches (possibly empty), in document order, and returns its result.
  nlohmann::json evaluate_all(const std::string& selector, const std::string& function_source);

  // Evaluates a JavaScript expression (promises are awaited) and returns its value as JSON.
  nlohmann::json evaluate(const std::string& expression, std::chrono::milliseconds timeout = COMMAND_TIMEOUT);

  // Calls a JavaScript function of no arguments and returns its value as JSON.
  nlohmann::json evaluate_function(const std::string& function_source,
                                   std::chrono::milliseconds timeout = COMMAND_TIMEOUT);

  void mouse_move(double x, double y);
  // Turns the wheel at the current mouse position (the top-left corner until moved).
  void mouse_wheel(double delta_x, double delta_y);

  // Why the page can no longer be used: it crashed, it was closed (also from the window), or its
  // browser went away. Empty while the page lives. Asks the browser, not the page's renderer,
  // so a page busy with a script still counts as living.
  std::optional<std::string> loss();

  // Closes the tab; later calls fail. Never throws.
  void close();

 private:
  void apply_settings(const PageSettings& settings);
  void pause_for_slow_motion() const;
  nlohmann::json evaluate_once(const std::string& expression, std::chrono::milliseconds timeout);
  nlohmann::json wait_for_first(const std::string& selector, const std::string& element_function,
                                std::chrono::milliseconds timeout);

  std::string target_id_;
  CdpSession session_;
  std::shared_ptr<NavigationWatcher> watcher_;
  std::chrono::milliseconds slow_motion_;
  double mouse_x_ = 0;
  double mouse_y_ = 0;
  bool closed_ = false;
};

}  // namespace ft::browser
