/*
 * Drives one browser tab by sending DevTools commands over a session. The constructor attaches
 * event handlers first and then applies the settings, so that the watcher sees the events those
 * commands switch on. navigate() pairs the command's reply with what the watcher recorded, while
 * scripts run through evaluate_once(), which wait_for_first() repeats until an element matches.
 * Navigation, reads, scripts and mouse actions begin with the slow-motion pause; loss() and
 * close() do not.
 */
#include "browser/page.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <thread>

#include "browser/browser_error.h"
#include "browser/poll_schedule.h"
#include "browser/proxy_authenticator.h"

namespace ft::browser {
namespace {

using Clock = std::chrono::steady_clock;

// A JSON string literal is also a JavaScript one, so quotes and backslashes in a selector or
// attribute name cannot end the literal early. dump() throws on text that is not valid UTF-8.
std::string js_string(const std::string& text) { return nlohmann::json(text).dump(); }

// A navigation replaced the document while we evaluated in it: the next try runs in the new one.
bool is_context_gone(const BrowserError& error) {
  static constexpr std::array<std::string_view, 4> MARKERS{
      "Execution context was destroyed", "Cannot find default execution context",
      "Cannot find context with specified id", "Inspected target navigated or closed"};
  const std::string_view message = error.what();
  return std::any_of(MARKERS.begin(), MARKERS.end(),
                     [&](std::string_view marker) { return message.find(marker) != std::string_view::npos; });
}

// Prefers the description, which Error objects carry, then the thrown value itself, then the
// general text. For example, a script doing "throw 42" has no string description to offer beyond
// its value, and a plain value that is not a string is dumped as JSON.
std::string exception_text(const nlohmann::json& details) {
  if (auto exception = details.find("exception"); exception != details.end()) {
    if (auto description = exception->find("description");
        description != exception->end() && description->is_string()) {
      return description->get<std::string>();
    }
    if (auto value = exception->find("value"); value != exception->end()) {
      return value->is_string() ? value->get<std::string>() : value->dump();
    }
  }
  return details.value("text", std::string("unknown script error"));
}

// Negative once the deadline has passed. The cast drops fractions, so 0.4 ms left counts as 0.
std::chrono::milliseconds remaining_until(Clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
}

}  // namespace

Page::Page(std::shared_ptr<CdpConnection> connection, std::string target_id, std::string session_id,
           const PageSettings& settings)
    : target_id_(std::move(target_id)),
      session_(connection, std::move(session_id)),
      watcher_(std::make_shared<NavigationWatcher>()),
      slow_motion_(settings.slow_motion) {
  auto handlers = std::make_shared<SessionHandlers>();
  std::shared_ptr<ProxyAuthenticator> authenticator;
  if (!settings.proxy_logins.empty()) {
    // The connection holds the handlers, so they hold it only weakly.
    authenticator = std::make_shared<ProxyAuthenticator>(settings.proxy_logins,
                                                         [connection = std::weak_ptr(connection), id = session_.id()](
                                                             const std::string& method, const nlohmann::json& params) {
                                                           if (const auto live = connection.lock())
                                                             live->post(method, params, id);
                                                         });
  }
  // The handlers share ownership of the watcher and do not capture the page, so a late event
  // cannot touch a destroyed Page. Events the authenticator has handled do not reach the watcher.
  handlers->on_event = [watcher = watcher_, authenticator](const std::string& method, const nlohmann::json& params) {
    if (authenticator && authenticator->handle_event(method, params)) return;
    watcher->handle_event(method, params);
  };
  handlers->on_closed = [watcher = watcher_](const std::string& reason) { watcher->handle_closed(reason); };
  session_.connection().attach_session(session_.id(), std::move(handlers));
  try {
    apply_settings(settings);
  } catch (...) {
    // The destructor does not run when the constructor throws, so the session is detached and the
    // tab closed here.
    close();
    throw;
  }
}

Page::~Page() { close(); }

void Page::apply_settings(const PageSettings& settings) {
  if (!settings.proxy_logins.empty()) session_.send("Fetch.enable", ProxyAuthenticator::fetch_settings());
  session_.send("Page.enable");
  session_.send("Page.setLifecycleEventsEnabled", {{"enabled", true}});
  session_.send("Runtime.enable");
  if (settings.visible_window) {
    auto& browser = session_.connection();
    // Windows belong to the browser and not to the page's session, so these two calls go out with
    // an empty session id.
    const auto window = browser.call("Browser.getWindowForTarget", {{"targetId", target_id_}}, "", COMMAND_TIMEOUT);
    browser.call("Browser.setWindowBounds",
                 {{"windowId", window.at("windowId")},
                  {"bounds", {{"width", settings.viewport.width}, {"height", settings.viewport.height}}}},
                 "", COMMAND_TIMEOUT);
  }
  // Window bounds include the window's own frame and toolbars; this override is what gives the
  // page exactly the requested viewport.
  session_.send("Emulation.setDeviceMetricsOverride", {{"width", settings.viewport.width},
                                                       {"height", settings.viewport.height},
                                                       {"deviceScaleFactor", 1},
                                                       {"mobile", false}});
  if (!settings.user_agent.empty()) {
    session_.send("Emulation.setUserAgentOverride", {{"userAgent", settings.user_agent}});
  }
}

void Page::pause_for_slow_motion() const {
  if (slow_motion_.count() > 0) std::this_thread::sleep_for(slow_motion_);
}

void Page::navigate(const std::string& url, std::chrono::milliseconds timeout) {
  pause_for_slow_motion();
  // Set after the slow-motion pause, so the pause does not use up the caller's timeout.
  const auto deadline = Clock::now() + timeout;
  const std::string timeout_message = "Timeout " + std::to_string(timeout.count()) + "ms exceeded. Navigation to " +
                                      url + " did not reach DOM content loaded.";
  // Must come before the command: the load event may arrive ahead of the reply, and clearing later
  // would erase it.
  watcher_->begin();
  nlohmann::json reply;
  try {
    reply = session_.send("Page.navigate", {{"url", url}}, timeout);
  } catch (const BrowserTimeout&) {
    throw BrowserTimeout(timeout_message);
  }
  // A network failure arrives inside a successful reply, so send() does not throw for it.
  if (const auto error = reply.value("errorText", std::string()); !error.empty()) {
    throw BrowserError(error + " at " + url);
  }
  // A same-document navigation, such as a fragment change, has no loaderId, and the empty id
  // selects that kind of wait. Command and wait share one deadline: with a timeout of 30000 ms and
  // a reply after 2000 ms, 28000 ms are left.
  if (!watcher_->wait_until_loaded(reply.value("loaderId", std::string()), deadline)) {
    throw BrowserTimeout(timeout_message);
  }
}

std::string Page::url() {
  pause_for_slow_motion();
  const auto href = evaluate_once("location.href", COMMAND_TIMEOUT);
  return href.is_string() ? href.get<std::string>() : std::string();
}

std::string Page::text(const std::string& selector, std::chrono::milliseconds timeout) {
  pause_for_slow_motion();
  // innerText exists only on HTML elements; others, such as SVG elements, fall back to
  // textContent.
  const auto value = wait_for_first(selector, "element => element.innerText ?? element.textContent ?? ''", timeout);
  return value.is_string() ? value.get<std::string>() : std::string();
}

std::optional<std::string> Page::attribute(const std::string& selector, const std::string& name,
                                           std::chrono::milliseconds timeout) {
  pause_for_slow_motion();
  const auto value = wait_for_first(selector, "element => element.getAttribute(" + js_string(name) + ")", timeout);
  // getAttribute gives null for a missing attribute, which becomes nullopt, while an attribute
  // present but empty stays an empty string.
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

nlohmann::json Page::evaluate_on_first(const std::string& selector, const std::string& function_source,
                                       std::chrono::milliseconds timeout) {
  pause_for_slow_motion();
  return wait_for_first(selector, function_source, timeout);
}

nlohmann::json Page::evaluate_all(const std::string& selector, const std::string& function_source) {
  pause_for_slow_motion();
  // The line breaks around the function source keep a trailing // comment in it from swallowing
  // the closing parenthesis. This is a single try: an empty match is a valid answer, and a
  // document replaced meanwhile makes it throw.
  return evaluate_once("(async () => await (\n" + function_source + "\n)(Array.from(document.querySelectorAll(" +
                           js_string(selector) + "))))()",
                       COMMAND_TIMEOUT);
}

nlohmann::json Page::evaluate(const std::string& expression, std::chrono::milliseconds timeout) {
  pause_for_slow_motion();
  return evaluate_once(expression, timeout);
}

nlohmann::json Page::evaluate_function(const std::string& function_source, std::chrono::milliseconds timeout) {
  pause_for_slow_motion();
  return evaluate_once("(\n" + function_source + "\n)()", timeout);
}

void Page::mouse_move(double x, double y) {
  pause_for_slow_motion();
  session_.send("Input.dispatchMouseEvent", {{"type", "mouseMoved"}, {"x", x}, {"y", y}});
  // Stored only after the command succeeded, since mouse_wheel() sends its events to this
  // position.
  mouse_x_ = x;
  mouse_y_ = y;
}

void Page::mouse_wheel(double delta_x, double delta_y) {
  pause_for_slow_motion();
  session_.send("Input.dispatchMouseEvent",
                {{"type", "mouseWheel"}, {"x", mouse_x_}, {"y", mouse_y_}, {"deltaX", delta_x}, {"deltaY", delta_y}});
}

std::optional<std::string> Page::loss() {
  if (auto reason = watcher_->closed_reason()) return reason;
  // The connection notes a crash or a lost browser before it tells the page, so ask it too.
  static const std::string PROBE = "Target.getTargetInfo";
  try {
    session_.send(PROBE, nlohmann::json::object(), std::chrono::seconds(5));
    return std::nullopt;
  } catch (const BrowserError& error) {
    const std::string message = error.what();
    // Removes the command name from the front of the message: "Target.getTargetInfo: gone" becomes
    // "gone". The 2 covers the colon and the space.
    return message.rfind(PROBE + ": ", 0) == 0 ? message.substr(PROBE.size() + 2) : message;
  }
}

void Page::close() {
  if (closed_) return;
  // Set before the calls that may fail, so that the destructor does nothing after an explicit
  // close().
  closed_ = true;
  session_.connection().detach_session(session_.id());
  try {
    session_.connection().call("Target.closeTarget", {{"targetId", target_id_}}, "", std::chrono::seconds(5));
  } catch (const BrowserError&) {
    // Already gone with its context or its browser.
  }
}

nlohmann::json Page::evaluate_once(const std::string& expression, std::chrono::milliseconds timeout) {
  const auto reply = session_.send(
      "Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}}, timeout);
  // An exception thrown by the script is part of a normal reply and has to be turned into an error
  // here.
  if (auto details = reply.find("exceptionDetails"); details != reply.end()) {
    throw BrowserError("Script failed: " + exception_text(*details));
  }
  const auto result = reply.value("result", nlohmann::json::object());
  if (auto value = result.find("value"); value != result.end()) return *value;
  // Numbers that JSON cannot hold, such as NaN or Infinity, come back as text, so the caller gets
  // the string "NaN". A result of undefined has neither field and ends as null.
  if (auto special = result.find("unserializableValue"); special != result.end()) return *special;
  return nullptr;
}

nlohmann::json Page::wait_for_first(const std::string& selector, const std::string& element_function,
                                    std::chrono::milliseconds timeout) {
  // The found flag tells a missing element apart from a function that returned null.
  const std::string expression = "(async () => { const element = document.querySelector(" + js_string(selector) +
                                 "); if (!element) return {found: false}; return {found: true, value: await (\n" +
                                 element_function + "\n)(element)}; })()";
  const auto deadline = Clock::now() + timeout;
  const std::string timeout_message =
      "Timeout " + std::to_string(timeout.count()) + "ms exceeded waiting for an element matching " + selector + ".";
  // A try may overrun the deadline a little, so that a busy page still gets its answer.
  constexpr std::chrono::milliseconds MINIMUM_TRY{250};
  PollSchedule schedule;
  while (true) {
    try {
      // With 4000 ms left the try gets 4000 ms; with 100 ms left it gets 250 ms.
      const auto outcome = evaluate_once(expression, std::max(remaining_until(deadline), MINIMUM_TRY));
      if (outcome.is_object() && outcome.value("found", false)) return outcome.value("value", nlohmann::json());
    } catch (const BrowserTimeout&) {
      throw BrowserTimeout(timeout_message);
    } catch (const BrowserError& error) {
      // Only a replaced document leads to another try, so element_function may run again in the
      // new one. Other failures, an invalid selector among them, are passed on at once.
      if (!is_context_gone(error)) throw;
    }
    const auto remaining = remaining_until(deadline);
    // Tested after the try, so even a timeout of zero looks for the element once.
    if (remaining.count() <= 0) throw BrowserTimeout(timeout_message);
    // The sleep is cut to the time left, so a last try still takes place at about the deadline.
    std::this_thread::sleep_for(std::min(schedule.next(), remaining));
  }
}

}  // namespace ft::browser
