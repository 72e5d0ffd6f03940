#pragma once
#include <chrono>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "browser/cdp_connection.h"

namespace ft::browser {

// Deadline of a protocol command that does no waiting of its own.
inline constexpr std::chrono::milliseconds COMMAND_TIMEOUT{30000};

// One flat session on the shared connection: every command carries its sessionId.
class CdpSession {
 public:
  CdpSession(std::shared_ptr<CdpConnection> connection, std::string session_id)
      : connection_(std::move(connection)), id_(std::move(session_id)) {}

  nlohmann::json send(const std::string& method, const nlohmann::json& params = nlohmann::json::object(),
                      std::chrono::milliseconds timeout = COMMAND_TIMEOUT) {
    return connection_->call(method, params, id_, timeout);
  }

  const std::string& id() const { return id_; }
  CdpConnection& connection() { return *connection_; }

 private:
  std::shared_ptr<CdpConnection> connection_;
  std::string id_;
};

}  // namespace ft::browser
