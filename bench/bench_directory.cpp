// Directory extraction hot spots: normalising one page's candidates, and matching a large robots.txt.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "directory/candidate_normalization.h"
#include "directory/robots_rules.h"
#include "directory/user_agent.h"

namespace {

// Times two steps of directory extraction on generated input: turning a page's raw candidates into
// rows, and deciding whether a robots.txt lets an address be fetched. Both inputs are built before
// the timed loop, so only the library call is measured. The candidate payload has a fixed thousand
// entries, while the robots text grows with the benchmark argument so that its cost can be fitted
// against size.
nlohmann::json thousand_candidates() {
  nlohmann::json results = nlohmann::json::array();
  for (int i = 0; i < 1000; ++i) {
    const std::string id = std::to_string(i);
    // Entry 7 has its own hello7 address and the phone ending 1007, but shares the sales address
    // with every other entry. Its profile link is relative, and its third social link points to a
    // host that is no social network.
    results.push_back({
        {"name", "Agency " + id},
        {"website", "https://agency" + id + ".example.com/?utm_source=dir&utm_medium=list&id=" + id + "#top"},
        {"profile_url", "/company/agency-" + id},
        {"card_text", "Agency " + id + "\n" + id +
                          " Main Street, Springfield\n4.8 (12 reviews)\n$5,000+ budget\n"
                          "hello" +
                          id + "@agency.example.com, sales@agency.example.com\n+1 (555) 010-" +
                          std::to_string(1000 + i) + "\nServices: SEO, PPC"},
        {"social_links",
         {"https://www.linkedin.com/company/agency-" + id + "?ref=dir", "https://facebook.com/agency" + id,
          "https://example.org/not-social"}},
    });
  }
  return {{"page_title", "Top SEO Agencies"}, {"page_heading", "SEO Agencies"}, {"results", results}};
}

void BM_NormalizeThousandCandidates(benchmark::State& state) {
  const nlohmann::json payload = thousand_candidates();
  for (auto _ : state) {
    auto rows = ft::normalize_directory_candidates(payload, "https://www.goodfirms.co/seo-agencies", 1000, "");
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_NormalizeThousandCandidates)->Unit(benchmark::kMillisecond);

// A robots.txt of the given size in KB: many groups and wildcard rules, the directory's group last.
std::string robots_file(std::size_t kilobytes) {
  std::string content;
  for (int group = 0; content.size() < kilobytes * 1024; ++group) {
    // Consecutive User-agent lines share the rules after them, so all twenty rules of each section
    // also apply to the wildcard agent.
    content += "# section " + std::to_string(group) + "\nUser-agent: bot" + std::to_string(group) + "\n";
    content += "User-agent: *\n";
    for (int rule = 0; rule < 20; ++rule) {
      content += (rule % 3 == 0 ? "Allow: /public/*/page" : "Disallow: /private/*/area*/") + std::to_string(rule) +
                 (rule % 4 == 0 ? "$\n" : "\n");
    }
  }
  return content;
}

void BM_RobotsCanFetch(benchmark::State& state) {
  const std::string content = robots_file(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ft::_robots_can_fetch(content, "https://dir.example.com/private/a/area/b/c?page=2", ft::USER_AGENT));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(content.size()));
  // N is in kilobytes, so the fitted linear coefficient reads as time per KB.
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RobotsCanFetch)->Arg(100)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
