/*
 * Matches commands sent to Chromium with the replies that come back, and hands events to the
 * session they belong to. Callers register an entry under a fresh id, send, and sleep on one
 * condition variable; the reader thread fills the entry in and wakes them. The mutex guards the
 * ids, the maps and the closing reason, and is released before the transport or a handler is
 * called. A lost connection or ended session fails its waiting calls through the same entries.
 */
#include "browser/cdp_connection.h"

#include <vector>

#include "browser/browser_error.h"
#include "browser/devtools_message.h"

namespace ft::browser {
namespace {

constexpr const char* CONNECTION_LOST = "Chromium closed the DevTools connection (the browser exited or crashed).";

}  // namespace

// reader_ is the last member declared, so the mutex and maps exist before the thread starts using
// them.
CdpConnection::CdpConnection(std::unique_ptr<PipeTransport> transport)
    : transport_(std::move(transport)), reader_([this] { read_loop(); }) {}

CdpConnection::~CdpConnection() { shut_down("The browser connection was closed."); }

nlohmann::json CdpConnection::call(const std::string& method, const nlohmann::json& params,
                                   const std::string& session_id, std::chrono::milliseconds timeout) {
  auto pending = std::make_shared<Pending>();
  pending->session_id = session_id;
  long id = 0;
  {
    std::lock_guard lock(mutex_);
    if (closed_reason_) throw BrowserError(method + ": " + *closed_reason_);
    if (auto closed = closed_sessions_.find(session_id); closed != closed_sessions_.end()) {
      throw BrowserError(method + ": " + closed->second);
    }
    id = next_id_++;
    // Registered before sending, since the reply may arrive before this thread gets to wait.
    pending_[id] = pending;
  }
  nlohmann::json message{{"id", id}, {"method", method}, {"params", params}};
  if (!session_id.empty()) message["sessionId"] = session_id;
  try {
    transport_->send(message.dump());
  } catch (const BrowserError& error) {
    std::lock_guard lock(mutex_);
    pending_.erase(id);
    throw BrowserError(method + ": " + error.what());
  }

  std::unique_lock lock(mutex_);
  // The predicate is tested before sleeping, so a reply that came in since the send is not missed.
  const bool answered = replies_.wait_for(lock, timeout, [&] { return pending->result || pending->failure; });
  pending_.erase(id);
  if (!answered) {
    throw BrowserTimeout(method + ": no reply from Chromium within " + std::to_string(timeout.count()) + "ms.");
  }
  if (pending->failure) throw BrowserError(method + ": " + *pending->failure);
  return std::move(*pending->result);
}

void CdpConnection::post(const std::string& method, const nlohmann::json& params, const std::string& session_id) {
  long id = 0;
  {
    std::lock_guard lock(mutex_);
    if (closed_reason_) return;
    // Ids come from the same counter as call's, but none is put in pending_, so dispatch finds no
    // entry for the reply and ignores it.
    id = next_id_++;
  }
  nlohmann::json message{{"id", id}, {"method", method}, {"params", params}};
  if (!session_id.empty()) message["sessionId"] = session_id;
  try {
    transport_->send(message.dump());
  } catch (const std::exception&) {
    // A browser that no longer listens fails the calls waiting on it; an answer has no caller.
  }
}

void CdpConnection::attach_session(const std::string& session_id, std::shared_ptr<SessionHandlers> handlers) {
  std::lock_guard lock(mutex_);
  sessions_[session_id] = std::move(handlers);
}

void CdpConnection::detach_session(const std::string& session_id) {
  std::lock_guard lock(mutex_);
  sessions_.erase(session_id);
}

void CdpConnection::close_commands() { transport_->close_commands(); }

void CdpConnection::shut_down(const std::string& reason) {
  // Has to come before the join, which waits for read_loop to leave its receive. Never run this on
  // the reader thread, for instance from a handler, as a thread cannot join itself.
  transport_->stop_receiving();
  if (reader_.joinable()) reader_.join();
  close_all(reason);
}

void CdpConnection::read_loop() {
  while (auto text = transport_->receive()) {
    const DevtoolsMessage message = read_devtools_message(std::move(*text));
    if (message.value.is_object()) {
      dispatch(message.value);
    } else if (message.id) {
      // Its caller learns at once instead of waiting out its deadline. An unreadable event
      // names no waiting caller and is dropped; the waits it would have ended keep their deadlines.
      fail_call(*message.id, "Chromium sent a reply that could not be read (" + message.fault + ").");
    }
  }
  close_all(CONNECTION_LOST);
}

// An integer id marks a reply, anything else is an event: {"id":7,"result":{}} fills pending_[7],
// while a message with only a method goes to the handlers of its sessionId.
void CdpConnection::dispatch(const nlohmann::json& message) {
  if (auto id = message.find("id"); id != message.end() && id->is_number_integer()) {
    std::lock_guard lock(mutex_);
    auto found = pending_.find(id->get<long>());
    if (found == pending_.end()) return;  // its caller stopped waiting
    if (auto error = message.find("error"); error != message.end()) {
      found->second->failure = error->value("message", std::string("unknown protocol error"));
    } else {
      found->second->result = message.value("result", nlohmann::json::object());
    }
    // All callers share this condition variable, so waking just one could pick a caller whose
    // reply has not come.
    replies_.notify_all();
    return;
  }
  const std::string method = message.value("method", std::string());
  const std::string session_id = message.value("sessionId", std::string());
  const nlohmann::json params = message.value("params", nlohmann::json::object());
  if (method == "Inspector.targetCrashed") {
    close_session(session_id, "The page crashed.");
    return;
  }
  if (method == "Target.detachedFromTarget") {
    close_session(params.value("sessionId", std::string()), "The page was closed.");
    return;
  }
  std::shared_ptr<SessionHandlers> handlers;
  {
    std::lock_guard lock(mutex_);
    if (auto found = sessions_.find(session_id); found != sessions_.end()) handlers = found->second;
  }
  // Called with the mutex released, so a handler can use post or detach_session, which lock it
  // themselves.
  if (handlers && handlers->on_event) handlers->on_event(method, params);
}

void CdpConnection::fail_call(long id, const std::string& reason) {
  std::lock_guard lock(mutex_);
  auto found = pending_.find(id);
  if (found == pending_.end()) return;
  found->second->failure = reason;
  replies_.notify_all();
}

void CdpConnection::close_session(const std::string& session_id, const std::string& reason) {
  // The empty id stands for the browser itself; recording it as closed would refuse every later
  // browser command.
  if (session_id.empty()) return;
  std::shared_ptr<SessionHandlers> handlers;
  {
    std::lock_guard lock(mutex_);
    // emplace keeps the first reason: after a crash and then a detachment, later calls still hear
    // of the crash.
    closed_sessions_.emplace(session_id, reason);
    for (auto& [id, pending] : pending_) {
      if (pending->session_id == session_id && !pending->result) pending->failure = reason;
    }
    replies_.notify_all();
    if (auto found = sessions_.find(session_id); found != sessions_.end()) handlers = found->second;
  }
  if (handlers && handlers->on_closed) handlers->on_closed(reason);
}

void CdpConnection::close_all(const std::string& reason) {
  std::vector<std::shared_ptr<SessionHandlers>> to_notify;
  {
    std::lock_guard lock(mutex_);
    // The first reason stays and later calls change nothing, so handlers are notified from here
    // once at most.
    if (closed_reason_) return;
    closed_reason_ = reason;
    for (auto& [id, pending] : pending_) {
      if (!pending->result) pending->failure = reason;
    }
    replies_.notify_all();
    for (auto& [id, handlers] : sessions_) to_notify.push_back(handlers);
  }
  for (auto& handlers : to_notify) {
    if (handlers->on_closed) handlers->on_closed(reason);
  }
}

}  // namespace ft::browser
