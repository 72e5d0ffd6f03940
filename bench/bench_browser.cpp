// Chromium driver speed: launch to a ready page (target under 1 s) and one navigation with the
// eight field reads of a map listing (target under 150 ms), against a page served on loopback.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "browser/browser.h"
#include "support/loopback_server.h"

namespace {

using std::chrono::milliseconds;

constexpr const char* LISTING_PAGE = R"(<!doctype html><title>Listing</title>
<h1>Fern &amp; Frond Studio</h1>
<button jsaction="pane.rating.category">Garden designer</button>
<div class="F7nice"><span aria-hidden="true">4.8</span><span aria-label="127 reviews">(127)</span></div>
<a data-item-id="authority" href="https://fern.example/">fern.example</a>
<button data-item-id="phone:tel:+15550100">+1 555-0100</button>
<button data-item-id="address">1 Leaf Lane, Springfield</button>
<div aria-label="Hours">Open 9-17</div>)";

// The listing page on a loopback server, at "/".
class ListingSite {
 public:
  ListingSite() {
    server_.page("/", LISTING_PAGE);
    server_.start();
  }
  std::string url() const { return server_.url("/"); }

 private:
  ft::test::LoopbackServer server_;
};

// The counters split each launch: the browser answering, the blank page attached with its
// renderer running, and the first loopback page loaded (the benchmark's own time).
void BM_LaunchToFirstPageReady(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const auto ms_since = [](Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  ListingSite server;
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
  state.counters["blank_page_ready_ms"] = benchmark::Counter(blank_page_ready_ms, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LaunchToFirstPageReady)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_NavigateAndReadEightFields(benchmark::State& state) {
  ListingSite server;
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
