// One full website scan of a nine-page site on loopback: the scanner's own CPU time per site
// (the benchmark thread's CPU time; the fixture server runs on other threads).
#include <benchmark/benchmark.h>

#include <string>

#include "support/loopback_server.h"
#include "web/site_scan.h"

namespace {

// A page of a typical small-business site: navigation, a few paragraphs, contacts, a footer.
std::string business_page(const std::string& title, int number) {
  std::string html = "<!doctype html><html><head><title>" + title +
                     "</title><style>body{font:14px sans-serif}</style>"
                     "<script>window.dataLayer=[];</script></head><body><nav>";
  for (int i = 0; i < 8; ++i)
    html += "<a href='/contact-" + std::to_string(i + 1) + "'>Contact office " + std::to_string(i + 1) + "</a> ";
  html += "<a href='/blog'>Blog</a><a href='/shop'>Shop</a></nav><main><h1>" + title + "</h1>";
  for (int i = 0; i < 40; ++i) {
    html += "<p>We have served customers since 19" + std::to_string(50 + i) +
            ". Our team of specialists plans, builds and maintains projects of every size. "
            "<a href='/projects/" +
            std::to_string(i) + "'>Project " + std::to_string(i) + "</a></p>";
  }
  html += "<address>Office " + std::to_string(number) + ": sales" + std::to_string(number) +
          "@bench.test, +44 20 7946 " + std::to_string(1000 + number) +
          "</address></main><footer>"
          "<a href='https://www.facebook.com/bench'>Facebook</a><a href='https://www.instagram.com/bench'>Instagram</a>"
          "<a href='mailto:info@bench.test'>Mail</a><a href='tel:+442079460000'>Call</a></footer></body></html>";
  return html;
}

void BM_ScanNinePageSite(benchmark::State& state) {
  ft::test::LoopbackServer site;
  site.page("/", business_page("Home", 0));
  for (int i = 1; i <= 8; ++i) site.page("/contact-" + std::to_string(i), business_page("Office", i));
  site.start();
  const std::string home = site.url("/");
  std::int64_t pages = 0;
  for (auto _ : state) {
    ft::ContactFindings findings = ft::enrich_website(home);
    pages += findings.pages_scanned;
    benchmark::DoNotOptimize(findings);
  }
  if (pages != state.iterations() * 9) state.SkipWithError("the scan did not read nine pages");
  state.counters["pages"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanNinePageSite)->Unit(benchmark::kMillisecond);

}  // namespace
