/*
 * Checks that websites are handed out so that one host has at most one website out at a time.
 * website_host turns a website into a host and port key; HostTurns gives out indexes into its list
 * through take() and frees a host once give_back() gets the index taken. take() returns nullopt
 * both when the hosts left are busy and when nothing is left, and all_taken() tells the two apart.
 */
#include "jobs/host_turns.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ft {
namespace {

TEST(WebsiteHost, IsTheHostAndPortTheScannerReaches) {
  struct Case {
    const char* website;
    const char* host;
  };
  // Without a scheme the port is 443, as for https; a written port wins over the scheme's.
  const Case cases[] = {
      {"https://acme.example/contact", "acme.example:443"},
      {"http://ACME.example/", "acme.example:80"},
      {"acme.example", "acme.example:443"},
      {"http://acme.example:8080/a", "acme.example:8080"},
      {"http://127.0.0.1:5000/x", "127.0.0.1:5000"},
      {"https://[::1]:8443/", "::1:8443"},
      {"www.acme.example/about", "www.acme.example:443"},
      {"not a website", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(website_host(c.website), c.host) << c.website;
}

std::vector<std::optional<std::size_t>> take_times(HostTurns& turns, int times) {
  std::vector<std::optional<std::size_t>> taken;
  for (int i = 0; i < times; ++i) taken.push_back(turns.take());
  return taken;
}

TEST(HostTurns, HandsOutInListOrderSkippingBusyHosts) {
  HostTurns turns({"http://a.example/1", "http://a.example/2", "http://b.example/1", "http://A.example:80/3",
                   "http://b.example/2", "https://a.example/4"});
  EXPECT_EQ(turns.host_count(), 3u) << "a on port 80, b, and a on port 443";
  // Index 1 waits while 0 is out, and 3 waits with it because letter case and a written :80 give
  // the same key.
  EXPECT_EQ(take_times(turns, 4), (std::vector<std::optional<std::size_t>>{0, 2, 5, std::nullopt}));
  turns.give_back(2);
  EXPECT_EQ(turns.take(), 4u) << "b's next";
  EXPECT_EQ(turns.take(), std::nullopt);
  turns.give_back(0);
  EXPECT_EQ(turns.take(), 1u) << "a's next, before a:80/3";
  turns.give_back(1);
  EXPECT_FALSE(turns.all_taken());
  EXPECT_EQ(turns.take(), 3u);
  // Indexes 3, 4 and 5 are still out here: all_taken() is about handing out, not giving back.
  EXPECT_TRUE(turns.all_taken());
  EXPECT_EQ(turns.take(), std::nullopt);
}

TEST(HostTurns, TextWithoutAHostNeverWaits) {
  HostTurns turns({"not a website", "not a website", "http://a.example/", "also not one"});
  // The repeated text counts twice, so the two copies never block each other.
  EXPECT_EQ(turns.host_count(), 4u);
  EXPECT_EQ(take_times(turns, 5), (std::vector<std::optional<std::size_t>>{0, 1, 2, 3, std::nullopt}));
  EXPECT_TRUE(turns.all_taken());
}

TEST(HostTurns, OneHostGoesOneAtATimeInOrder) {
  std::vector<std::string> websites;
  for (int i = 0; i < 1000; ++i) websites.push_back("https://one.example/page" + std::to_string(i));
  HostTurns turns(websites);
  for (std::size_t i = 0; i < websites.size(); ++i) {
    ASSERT_EQ(turns.take(), i);
    ASSERT_EQ(turns.take(), std::nullopt);
    turns.give_back(i);
  }
  EXPECT_TRUE(turns.all_taken());
}

TEST(HostTurns, AnEmptyListIsAllTaken) {
  HostTurns turns({});
  EXPECT_TRUE(turns.all_taken());
  EXPECT_EQ(turns.take(), std::nullopt);
}

}  // namespace
}  // namespace ft
