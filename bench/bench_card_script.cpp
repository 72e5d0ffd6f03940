// The in-page card script in real headless Chromium on a directory page of 1,000 company cards
// (target under 300 ms per evaluation; 250 and 500 show how it grows). The page is loaded once;
// each iteration evaluates anew.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "browser/browser.h"
#include "directory/card_script.h"
#include "support/loopback_server.h"

namespace {

using std::chrono::milliseconds;

// A listing page as directories build them: a card per company with its name, a website
// link, a profile link, contact text and social links.
std::string card_page(int cards) {
  std::string html =
      "<!doctype html><html><head><title>Top SEO Agencies</title></head><body><h1>SEO Agencies</h1>"
      "<main><section class=\"directory-list\">";
  for (int i = 0; i < cards; ++i) {
    const std::string id = std::to_string(i);
    html += "<div class=\"company-card\"><h3><a href=\"/company/agency-" + id + "\">Agency " + id +
            "</a></h3>"
            "<p class=\"tagline\">Search marketing for growing brands</p>"
            "<div class=\"location\">" +
            id +
            " Main Street, Springfield</div>"
            "<div class=\"rating\">4.8 (12 reviews)</div><div class=\"budget\">$5,000+</div>"
            "<p>hello" +
            id + "@agency" + id + ".example.com &middot; +1 (555) 010-" + std::to_string(1000 + i) +
            "</p>"
            "<a class=\"visit\" href=\"https://agency" +
            id +
            ".example.com/?utm_source=dir\">Visit website</a>"
            "<a href=\"https://www.linkedin.com/company/agency-" +
            id +
            "\">LinkedIn</a>"
            "<a href=\"https://facebook.com/agency" +
            id + "\">Facebook</a></div>";
  }
  return html + "</section></main></body></html>";
}

void BM_CardScriptOnCardPage(benchmark::State& state) {
  ft::test::LoopbackServer site;
  const int cards = static_cast<int>(state.range(0));
  site.page("/list", card_page(cards));
  site.start();
  auto browser = ft::browser::Browser::launch({.headless = true});
  auto context = browser->new_context({.viewport = {1440, 1000}});
  auto page = context->new_page();
  page->navigate(site.url("/list"), milliseconds(90000));
  const std::string script(ft::EXTRACT_DIRECTORY_CARDS_JS);
  std::size_t results = 0;
  for (auto _ : state) {
    const auto payload = page->evaluate_function(script, milliseconds(60000));
    results = payload.at("results").size();
    benchmark::DoNotOptimize(results);
  }
  if (results < static_cast<std::size_t>(cards)) state.SkipWithError("the script did not find every card");
  state.counters["cards"] = static_cast<double>(results);
  page.reset();
  context.reset();
  browser->close();
}
BENCHMARK(BM_CardScriptOnCardPage)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
