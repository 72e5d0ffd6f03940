#pragma once
// A small HTTP forward proxy on 127.0.0.1 that records the request line of every request it is
// asked to carry. It carries only requests for http://127.0.0.1:PORT/ and refuses every other
// (CONNECT included) with 502, so nothing it carries leaves this machine. One request per client
// connection. Given a login ("user:password"), it answers a request without that Basic login in
// its Proxy-Authorization header with 407, and never passes the header on.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ft::test {

class ForwardProxy {
 public:
  explicit ForwardProxy(const std::string& required_login = "") {
    if (!required_login.empty()) required_authorization_ = "Basic " + base64(required_login);
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("the forward proxy cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept_connections(); });
  }

  ~ForwardProxy() {
    stopping_ = true;
    acceptor_.join();
    for (auto& connection : connections_) connection.join();
    ::close(listener_);
  }
  ForwardProxy(const ForwardProxy&) = delete;
  ForwardProxy& operator=(const ForwardProxy&) = delete;

  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // How many requests were answered with 407 for want of the login.
  int challenges() const { return challenges_; }

  // "GET http://host:port/path HTTP/1.1", one per request carried or refused, in arrival order.
  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  static sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
  }

  // Waits for the descriptor in slices, so a stopping proxy never hangs its threads.
  bool wait_readable(int fd) const {
    pollfd entry{fd, POLLIN, 0};
    while (!stopping_) {
      if (::poll(&entry, 1, 100) > 0) return true;
    }
    return false;
  }

  void accept_connections() {
    while (wait_readable(listener_)) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) connections_.emplace_back([this, client] { carry(client); });
    }
  }

  static void send_all(int fd, const std::string& text) {
    for (std::size_t sent = 0; sent < text.size();) {
      const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  }

  void carry(int client) {
    std::string head;
    char buffer[16384];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536 && wait_readable(client)) {
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      head.append(buffer, static_cast<std::size_t>(n));
    }
    const auto line_end = head.find("\r\n");
    const auto head_end = head.find("\r\n\r\n");
    if (line_end == std::string::npos || head_end == std::string::npos) {
      ::close(client);
      return;
    }
    const std::string request_line = head.substr(0, line_end);
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request_line);
    }
    if (!required_authorization_.empty() && header_value(head, "Proxy-Authorization") != required_authorization_) {
      ++challenges_;
      send_all(client,
               "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"loopback\"\r\n"
               "Content-Length: 0\r\nConnection: close\r\n\r\n");
      ::close(client);
      return;
    }
    const int upstream = connect_upstream(request_line, head, line_end, head_end);
    if (upstream < 0) {
      send_all(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      ::close(client);
      return;
    }
    while (wait_readable(upstream)) {
      const ssize_t n = ::recv(upstream, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      send_all(client, std::string(buffer, static_cast<std::size_t>(n)));
    }
    ::close(upstream);
    ::close(client);
  }

  // Sends a request for 127.0.0.1 on in origin form, asking the server to close when done;
  // returns the connected socket, or -1.
  static int connect_upstream(const std::string& request_line, const std::string& head, std::size_t line_end,
                              std::size_t head_end) {
    const auto target_start = request_line.find(" http://");
    const auto target_end = request_line.rfind(' ');
    if (target_start == std::string::npos || target_end <= target_start) return -1;
    const std::string target = request_line.substr(target_start + 8, target_end - target_start - 8);
    const auto path_start = target.find('/');
    const std::string authority = target.substr(0, path_start);
    const std::string path = path_start == std::string::npos ? "/" : target.substr(path_start);
    if (authority.rfind("127.0.0.1:", 0) != 0) return -1;
    const int port = std::atoi(authority.c_str() + 10);
    if (port <= 0 || port > 65535) return -1;

    std::string forwarded =
        request_line.substr(0, target_start) + " " + path + request_line.substr(target_end) + "\r\n";
    std::size_t at = line_end + 2;
    while (at < head_end + 2) {
      const auto end = head.find("\r\n", at);
      const std::string header = head.substr(at, end - at);
      at = end + 2;
      const std::string name = header.substr(0, header.find(':'));
      if (strcasecmp(name.c_str(), "Connection") == 0 || strcasecmp(name.c_str(), "Proxy-Connection") == 0 ||
          strcasecmp(name.c_str(), "Keep-Alive") == 0 || strcasecmp(name.c_str(), "Proxy-Authorization") == 0) {
        continue;
      }
      forwarded += header + "\r\n";
    }
    forwarded += "Via: 1.1 forward-proxy\r\nConnection: close\r\n\r\n";

    const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(port);
    if (upstream < 0 || ::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      if (upstream >= 0) ::close(upstream);
      return -1;
    }
    send_all(upstream, forwarded);
    return upstream;
  }

  static std::string base64(const std::string& text) {
    std::string encoded(4 * ((text.size() + 2) / 3) + 1, '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    encoded.resize(static_cast<std::size_t>(length));
    return encoded;
  }

  // The value of the first header of that name in a request head, without surrounding blanks.
  static std::string header_value(const std::string& head, const char* name) {
    for (std::size_t at = head.find("\r\n"); at != std::string::npos && at + 2 < head.size();) {
      const std::size_t end = head.find("\r\n", at + 2);
      const std::string header = head.substr(at + 2, end - at - 2);
      at = end;
      const std::size_t colon = header.find(':');
      if (colon == std::string::npos || strcasecmp(header.substr(0, colon).c_str(), name) != 0) continue;
      const std::size_t start = header.find_first_not_of(' ', colon + 1);
      return start == std::string::npos ? "" : header.substr(start, header.find_last_not_of(' ') - start + 1);
    }
    return "";
  }

  std::string required_authorization_;
  std::atomic<int> challenges_{0};
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::vector<std::thread> connections_;  // touched by the acceptor only, joined after it ends
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};

}  // namespace ft::test
