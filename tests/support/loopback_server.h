#pragma once
// A real HTTP or HTTPS server on 127.0.0.1 with an ephemeral port, for tests and benchmarks.
// Register routes on server(), then start(); the server stops and joins in the destructor.
// Handlers that wait (stalls, endless bodies) must poll stopping() so shutdown never hangs.
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "self_signed_certificate.h"

namespace ft::test {

class LoopbackServer {
 public:
  LoopbackServer() : server_(std::make_unique<httplib::Server>()), scheme_("http") { bind(); }

  explicit LoopbackServer(const SelfSignedCertificate& certificate)
      : server_(std::make_unique<httplib::SSLServer>(certificate.certificate(), certificate.key())), scheme_("https") {
    bind();
  }

  ~LoopbackServer() {
    stopping_ = true;
    server_->stop();
    if (thread_.joinable()) thread_.join();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  httplib::Server& server() { return *server_; }

  void start() {
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // The socket already listens, so early requests queue; waiting only makes stop() well-defined.
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  int port() const { return port_; }
  std::string origin() const { return scheme_ + "://127.0.0.1:" + std::to_string(port_); }
  std::string url(std::string_view path) const { return origin() + std::string(path); }
  bool stopping() const { return stopping_; }

  void page(const std::string& path, const std::string& body,
            const std::string& content_type = "text/html; charset=utf-8") {
    server_->Get(path, [body, content_type](const httplib::Request&, httplib::Response& response) {
      response.set_content(body, content_type.c_str());
    });
  }

  // Serves every NAME.html of the folder at "/NAME", and index.html at "/".
  void serve_folder(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() != ".html") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::string name = entry.path().stem().string();
      page(name == "index" ? "/" : "/" + name, body);
    }
  }

  void redirect(const std::string& path, const std::string& location) {
    server_->Get(path,
                 [location](const httplib::Request&, httplib::Response& response) { response.set_redirect(location); });
  }

  // Waits, without answering, until the server shuts down.
  void stalled(const std::string& path) {
    server_->Get(path, [this](const httplib::Request&, httplib::Response& response) {
      while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      response.set_content("late", "text/plain");
    });
  }

  // Every request in arrival order, as "Host path" (the Host header as the client sent it).
  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  // The request paths alone, in arrival order.
  std::vector<std::string> paths() const {
    std::lock_guard lock(mutex_);
    return paths_;
  }
  std::size_t request_count() const {
    std::lock_guard lock(mutex_);
    return paths_.size();
  }
  // The headers of the latest request.
  httplib::Headers last_headers() const {
    std::lock_guard lock(mutex_);
    return last_headers_;
  }

 private:
  void bind() {
    server_->set_keep_alive_timeout(1);
    server_->set_tcp_nodelay(true);  // headers and body go in separate writes; no 40 ms stall between
    server_->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
      std::lock_guard lock(mutex_);
      requests_.push_back(request.get_header_value("Host") + " " + request.path);
      paths_.push_back(request.path);
      last_headers_ = request.headers;
      return httplib::Server::HandlerResponse::Unhandled;
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind a loopback test server");
  }

  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::vector<std::string> paths_;
  httplib::Headers last_headers_;
};

// Answers every connection on 127.0.0.1 with the same bytes, as written, then closes it: for
// responses a well-behaved server library will not send (no Content-Type, broken framing).
// With `dripped` bytes, those follow the response one at a time, `pause` apart: a server that
// never falls silent for long and never finishes.
class RawResponder {
 public:
  explicit RawResponder(std::string response, std::string dripped = {}, std::chrono::milliseconds pause = {})
      : response_(std::move(response)), dripped_(std::move(dripped)), pause_(pause) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) || ::listen(listener_, 8) ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length)) {
      throw std::runtime_error("cannot bind a loopback test responder");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~RawResponder() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  RawResponder(const RawResponder&) = delete;
  RawResponder& operator=(const RawResponder&) = delete;

  std::string url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }

 private:
  void serve() {
    while (!stopping_) {
      int connection = ::accept(listener_, nullptr, nullptr);
      if (connection < 0) return;
      char request[8192];
      std::string received;
      while (received.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(connection, request, sizeof request, 0);
        if (n <= 0) break;
        received.append(request, static_cast<std::size_t>(n));
      }
      bool open = ::send(connection, response_.data(), response_.size(), MSG_NOSIGNAL) >= 0;
      for (std::size_t at = 0; open && !stopping_ && at < dripped_.size(); ++at) {
        std::this_thread::sleep_for(pause_);
        open = ::send(connection, &dripped_[at], 1, MSG_NOSIGNAL) == 1;
      }
      ::close(connection);
    }
  }

  std::string response_;
  std::string dripped_;
  std::chrono::milliseconds pause_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// Servers that are never silent for long and never finish: one byte every 50 ms, far more often
// than any read time-out, as endless short header lines or as an endless body.
inline RawResponder dripping_header_lines() {
  std::string lines;
  while (lines.size() < 100000) lines += "X: y\r\n";
  return RawResponder("HTTP/1.1 200 OK\r\n", lines, std::chrono::milliseconds(50));
}

inline RawResponder dripping_body(std::string_view content_type, std::string_view first_bytes) {
  return RawResponder("HTTP/1.1 200 OK\r\nContent-Type: " + std::string(content_type) +
                          "\r\nContent-Length: 1000000\r\n\r\n" + std::string(first_bytes),
                      std::string(100000, 'a'), std::chrono::milliseconds(50));
}

// A loopback port with nothing listening on it (bound, then released).
inline int closed_loopback_port() {
  int socket_fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(socket_fd, reinterpret_cast<sockaddr*>(&address), &length);
  int port = ntohs(address.sin_port);
  ::close(socket_fd);
  return port;
}

}  // namespace ft::test
