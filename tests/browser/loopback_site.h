#pragma once
#include <httplib.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace ft::testing {

// A real HTTP server on 127.0.0.1 with an ephemeral port, running for the lifetime of the object.
// Register routes on server() before the first request.
class LoopbackSite {
 public:
  LoopbackSite();
  ~LoopbackSite();
  LoopbackSite(const LoopbackSite&) = delete;
  LoopbackSite& operator=(const LoopbackSite&) = delete;

  httplib::Server& server() { return server_; }
  int port() const { return port_; }
  std::string url(const std::string& path) const;

  // Serves `html` as a text/html page at `path`.
  void page(const std::string& path, const std::string& html);

  // A page that does not answer until the site shuts down.
  void stalled(const std::string& path);

 private:
  // Shared with handlers that may still be running while the server winds down.
  std::shared_ptr<std::atomic<bool>> shutting_down_ = std::make_shared<std::atomic<bool>>(false);
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// A loopback port with nothing listening on it.
int closed_port();

}  // namespace ft::testing
