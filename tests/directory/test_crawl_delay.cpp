#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "directory/crawl_delay.h"
#include "support/loopback_server.h"

namespace ft {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

constexpr const char* AGENT = "Mozilla/5.0 (compatible; FerntraceBot/1.0)";

TEST(CrawlDelay, TheGroupNamingTheAgentWinsOverEveryoneAndOddValuesGiveNone) {
  const struct {
    const char* rules;
    std::optional<milliseconds> delay;
  } cases[] = {
      {"User-agent: *\nCrawl-delay: 4\n", 4000ms},
      {"User-agent: *\r\nDisallow: /x\r\nCrawl-delay: 0.5 # half a second\r\n", 500ms},
      {"User-agent: *\nCrawl-delay: 4\n\nUser-agent: ferntracebot\nCrawl-delay: 7\n", 7000ms},
      // Consecutive agent lines share their group.
      {"User-agent: otherbot\nUser-agent: FerntraceBot\nCrawl-delay: 2\nUser-agent: *\nCrawl-delay: 9\n", 2000ms},
      {"User-agent: otherbot\nCrawl-delay: 5\n", std::nullopt},
      {"User-agent: *\nCrawl-delay: 3600\n", milliseconds(MAX_CRAWL_DELAY)},
      {"User-agent: *\nCrawl-delay: soon\n", std::nullopt},
      {"User-agent: *\nCrawl-delay: -3\n", std::nullopt},
      {"User-agent: *\nCrawl-delay: nan\n", std::nullopt},
      {"Crawl-delay: 5\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(robots_crawl_delay(c.rules, AGENT), c.delay) << c.rules;
}

TEST(CrawlDelay, IsReadFromTheSitesRobotsFileAndAMissingOrHtmlFileGivesNone) {
  test::LoopbackServer rules;
  rules.page("/robots.txt", "User-agent: *\nCrawl-delay: 3\n", "text/plain");
  rules.start();
  EXPECT_EQ(fetch_crawl_delay(rules.url("/some/page")), 3000ms);

  test::LoopbackServer verification;
  verification.page("/robots.txt", "<html>Crawl-delay: 3</html>");
  verification.start();
  EXPECT_EQ(fetch_crawl_delay(verification.url("/")), std::nullopt);

  test::LoopbackServer none;
  none.start();
  EXPECT_EQ(fetch_crawl_delay(none.url("/")), std::nullopt);
  EXPECT_EQ(fetch_crawl_delay("not an address"), std::nullopt);
}

}  // namespace
}  // namespace ft
