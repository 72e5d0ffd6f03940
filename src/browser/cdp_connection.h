#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "browser/pipe_transport.h"

namespace ft::browser {

// What one attached session wants to hear: its events, and the moment it ends
// (the page crashed or was closed, or the whole connection went away).
struct SessionHandlers {
  std::function<void(const std::string& method, const nlohmann::json& params)> on_event;
  std::function<void(const std::string& reason)> on_closed;
};

// The DevTools protocol over one transport. A reader thread routes replies to their callers
// by id and events to their session by sessionId. Every call has a deadline; when the
// connection or a session dies, its pending calls fail at once and later ones fail at entry,
// and a reply that cannot be read fails its call at once.
class CdpConnection {
 public:
  explicit CdpConnection(std::unique_ptr<PipeTransport> transport);
  ~CdpConnection();
  CdpConnection(const CdpConnection&) = delete;
  CdpConnection& operator=(const CdpConnection&) = delete;

  // Sends a command (to the browser itself when session_id is empty) and returns its result.
  // Throws BrowserTimeout when the deadline passes, BrowserError on a protocol error or a
  // closed session or connection.
  nlohmann::json call(const std::string& method, const nlohmann::json& params, const std::string& session_id,
                      std::chrono::milliseconds timeout);

  // Sends a command without waiting for its reply, which is dropped: for answers the reader
  // thread gives itself, as it cannot wait for a reply that only it can read. Never throws.
  void post(const std::string& method, const nlohmann::json& params, const std::string& session_id);

  void attach_session(const std::string& session_id, std::shared_ptr<SessionHandlers> handlers);
  void detach_session(const std::string& session_id);

  // Ends the command stream, so the browser shuts down.
  void close_commands();

  // Stops the reader and fails everything still waiting; the connection is unusable afterwards.
  void shut_down(const std::string& reason);

 private:
  struct Pending {
    std::string session_id;
    std::optional<nlohmann::json> result;
    std::optional<std::string> failure;
  };

  void read_loop();
  void dispatch(const nlohmann::json& message);
  void fail_call(long id, const std::string& reason);
  void close_session(const std::string& session_id, const std::string& reason);
  void close_all(const std::string& reason);

  std::unique_ptr<PipeTransport> transport_;
  std::mutex mutex_;
  std::condition_variable replies_;
  long next_id_ = 1;
  std::map<long, std::shared_ptr<Pending>> pending_;
  std::map<std::string, std::shared_ptr<SessionHandlers>> sessions_;
  std::map<std::string, std::string> closed_sessions_;
  std::optional<std::string> closed_reason_;
  std::thread reader_;
};

}  // namespace ft::browser
