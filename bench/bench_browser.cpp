// Chromium driver speed: launch to a ready page (target under 1 s) and one navigation with the
// eight field reads of a map listing (target under 150 ms), against a page served on loopback.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "browser/browser.h"

namespace {

using std::chrono::milliseconds;

constexpr const char* kListingPage = R"(<!doctype html><title>Listing</title>
<h1>Fern &amp; Frond Studio</h1>
<button jsaction="pane.rating.category">Garden designer</button>
<div class="F7nice"><span aria-hidden="true">4.8</span><span aria-label="127 reviews">(127)</span></div>
<a data-item-id="authority" href="https://fern.example/">fern.example</a>
<button data-item-id="phone:tel:+15550100">+1 555-0100</button>
<button data-item-id="address">1 Leaf Lane, Springfield</button>
<div aria-label="Hours">Open 9-17</div>)";

// The smallest HTTP server that serves one page to a browser on 127.0.0.1.
class OnePageServer {
 public:
  explicit OnePageServer(std::string body) : body_(std::move(body)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~OnePageServer() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  void serve() {
    while (true) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                                   std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
      ::send(client, response.data(), response.size(), MSG_NOSIGNAL);
      ::close(client);
    }
  }

  std::string body_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// The counters split each launch: the browser answering, the blank page attached with its
// renderer running, and the first loopback page loaded (the benchmark's own time).
void BM_LaunchToFirstPageReady(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const auto ms_since = [](Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  OnePageServer server(kListingPage);
  double browser_ready_ms = 0;
  double blank_page_ready_ms = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    auto browser = ft::browser::Browser::launch();
    browser_ready_ms += ms_since(start);
    auto context = browser->new_context({.viewport = {1366, 850}});
    auto page = context->new_page();
    blank_page_ready_ms += ms_since(start);
    page->navigate(server.url(), milliseconds(90000));
    benchmark::DoNotOptimize(page->url());
    state.PauseTiming();
    context->close();
    browser->close();
    state.ResumeTiming();
  }
  state.counters["browser_ready_ms"] = benchmark::Counter(browser_ready_ms, benchmark::Counter::kAvgIterations);
  state.counters["blank_page_ready_ms"] =
      benchmark::Counter(blank_page_ready_ms, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LaunchToFirstPageReady)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_NavigateAndReadEightFields(benchmark::State& state) {
  OnePageServer server(kListingPage);
  auto browser = ft::browser::Browser::launch();
  auto context = browser->new_context({.viewport = {1366, 850}});
  auto page = context->new_page();
  const milliseconds field_wait(3500);
  for (auto _ : state) {
    page->navigate(server.url(), milliseconds(90000));
    benchmark::DoNotOptimize(page->text("h1", field_wait));
    benchmark::DoNotOptimize(page->text("button[jsaction*=\"pane.rating.category\"]", field_wait));
    benchmark::DoNotOptimize(page->text("div.F7nice span[aria-hidden=\"true\"]", field_wait));
    benchmark::DoNotOptimize(page->text("div.F7nice span[aria-label*=\"reviews\"]", field_wait));
    benchmark::DoNotOptimize(page->attribute("a[data-item-id=\"authority\"]", "href", field_wait));
    benchmark::DoNotOptimize(page->text("button[data-item-id^=\"phone\"]", field_wait));
    benchmark::DoNotOptimize(page->text("button[data-item-id=\"address\"]", field_wait));
    benchmark::DoNotOptimize(page->text("div[aria-label*=\"Hours\"]", field_wait));
  }
}
BENCHMARK(BM_NavigateAndReadEightFields)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace
