/*
 * Runs a real HTTP server on a background thread for tests, and finds ports that nothing listens
 * on. The constructor binds before it starts the thread, so the port is known and url() works as
 * soon as the object exists.
 */
#include "browser/loopback_site.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace ft::testing {

LoopbackSite::LoopbackSite() {
  // The socket listens from here on; requests wait in the backlog until the thread serves them.
  server_.set_keep_alive_timeout(1);  // lets the server wind down quickly after the browser left
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("could not bind a loopback port");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
}

// The flag must be set before the join: a stalled handler loops until it sees it, and the server
// thread cannot wind down while that handler runs.
LoopbackSite::~LoopbackSite() {
  *shutting_down_ = true;
  server_.stop();
  thread_.join();
}

std::string LoopbackSite::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackSite::page(const std::string& path, const std::string& html) {
  // The handler outlives this call, so it captures its own copy of the page.
  server_.Get(path, [html](const httplib::Request&, httplib::Response& response) {
    response.set_content(html, "text/html; charset=utf-8");
  });
}

void LoopbackSite::stalled(const std::string& path) {
  server_.Get(path, [shutting_down = shutting_down_](const httplib::Request&, httplib::Response& response) {
    while (!*shutting_down) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    response.set_content("late", "text/plain");
  });
}

int closed_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 from the zeroed struct lets the kernel choose a free port, which getsockname then reads
  // back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("could not reserve a loopback port");
  }
  ::close(fd);  // bound, never listened: nothing answers there
  return ntohs(address.sin_port);
}

}  // namespace ft::testing
