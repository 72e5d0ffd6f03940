/*
 * Opens pages inside one browser context and disposes of the context at the end. Each page takes
 * two calls to the browser itself, one creating a blank tab and one attaching to it, and the
 * session id that comes back is handed to the page. Pages share the context's connection and get
 * its settings.
 */
#include "browser/browser_context.h"

#include <thread>

#include "browser/browser_error.h"

namespace ft::browser {

BrowserContext::BrowserContext(std::shared_ptr<CdpConnection> connection, std::string context_id, PageSettings settings)
    : connection_(std::move(connection)), id_(std::move(context_id)), settings_(std::move(settings)) {}

BrowserContext::~BrowserContext() { close(); }

void BrowserContext::pause_for_slow_motion() const {
  if (settings_.slow_motion.count() > 0) std::this_thread::sleep_for(settings_.slow_motion);
}

std::unique_ptr<Page> BrowserContext::new_page() {
  pause_for_slow_motion();
  const auto target = connection_->call("Target.createTarget", {{"url", "about:blank"}, {"browserContextId", id_}}, "",
                                        COMMAND_TIMEOUT);
  const std::string target_id = target.at("targetId").get<std::string>();
  // flatten makes Chromium tag this session's messages with a sessionId on the shared connection,
  // which is what dispatch routes events by.
  const auto attached =
      connection_->call("Target.attachToTarget", {{"targetId", target_id}, {"flatten", true}}, "", COMMAND_TIMEOUT);
  return std::make_unique<Page>(connection_, target_id, attached.at("sessionId").get<std::string>(), settings_);
}

void BrowserContext::close() {
  if (closed_) return;
  closed_ = true;
  pause_for_slow_motion();
  try {
    connection_->call("Target.disposeBrowserContext", {{"browserContextId", id_}}, "", std::chrono::seconds(5));
  } catch (const BrowserError&) {
    // The browser is gone or closing; its contexts went with it.
  }
}

}  // namespace ft::browser
