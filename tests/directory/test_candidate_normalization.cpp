/*
 * Checks how the JSON candidates taken from a directory page become DirectoryRow records. The
 * first tests cover the pieces on their own: cleaning web addresses, recognizing social links, and
 * reading emails, phones and an address from listing text. The later ones send whole payloads
 * through normalize_directory_candidates, where those pieces meet name filtering, removal of
 * duplicates, the row limit and the fallbacks for category and source address. Payloads of the
 * wrong shape come last and must give fewer or emptier rows, not errors.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "directory/candidate_normalization.h"
#include "directory/card_fields.h"

namespace ft {
namespace {

using nlohmann::json;

constexpr const char* PAGE = "https://www.goodfirms.co/directory/seo";

json candidate(const std::string& name, const std::string& website = "", const std::string& profile = "",
               const std::string& card_text = "", const json& social = json::array()) {
  // A braced list of pairs that each begin with a string becomes a JSON object. Arguments left out
  // are therefore present as empty values; tests that need a key to be absent build their JSON by
  // hand.
  return {{"name", name},
          {"website", website},
          {"profile_url", profile},
          {"card_text", card_text},
          {"social_links", social}};
}

json payload_of(const std::vector<json>& candidates, const std::string& heading = "SEO Companies",
                const std::string& title = "Top SEO | GoodFirms") {
  return {{"page_title", title}, {"page_heading", heading}, {"results", candidates}};
}

// Keeps the order of the rows, so comparing with ElementsAre checks their order as well as which
// candidates survived.
std::vector<std::string> names_of(const std::vector<DirectoryRow>& rows) {
  std::vector<std::string> names;
  for (const auto& row : rows) names.push_back(row.name);
  return names;
}

// The query is decoded and written again, not copied: "%20" becomes "+", "/" becomes "%2F", "bare"
// gains an "=", the empty piece in "&&" disappears and the invalid byte E9 turns into an encoded
// U+FFFD. Tracking names match whole and in either case, so "Source" goes while "sourced" stays.
// An address without a scheme gets https and a lower-cased host but keeps the case of its path,
// and input that is no web address gives an empty string.
TEST(CleanBusinessUrl, DropsTrackingAndFragmentAndReencodesTheRest) {
  const struct {
    std::string input, cleaned;
  } cases[] = {
      {"https://acme.com/?utm_source=x&utm_medium=y&ref=z&id=5#frag", "https://acme.com/?id=5"},
      {"https://acme.com/p?utm_source=a&gclid=1&fbclid=2&source=3&campaign=4", "https://acme.com/p"},
      {"https://acme.com/?UTM_Campaign=1&Source=2&sourced=3", "https://acme.com/?sourced=3"},
      {"https://acme.com/?a=b%20c&d=e/f&bare&&x=", "https://acme.com/?a=b+c&d=e%2Ff&bare=&x="},
      {"https://acme.com/?q=caf%C3%A9&bad=%E9", "https://acme.com/?q=caf%C3%A9&bad=%EF%BF%BD"},
      {"https://acme.com/a;p?q=1#x", "https://acme.com/a;p?q=1"},
      {"Acme.COM/Path", "https://acme.com/Path"},
      {"https://acme.com/?", "https://acme.com/"},
      {"mailto:hello@acme.com", ""},
      {"not a website", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(_clean_business_url(c.input), c.cleaned) << c.input;
}

// A domain matches only at the end of the host and at a dot: "m.facebook.com" counts, but
// "notfacebook.com", "box.com" (which ends in "x.com") and "youtube.com.example.net" do not.
// Without a scheme there is no host to compare, and an unreadable host gives false instead of an
// error.
TEST(IsSocial, MatchesSocialDomainsAndTheirSubdomainsOnly) {
  const struct {
    std::string address;
    bool social;
  } cases[] = {
      {"https://www.facebook.com/acme", true},
      {"https://m.facebook.com/acme", true},
      {"https://LinkedIn.com/company/acme", true},
      {"https://x.com/acme", true},
      {"https://www.tiktok.com/@acme", true},
      {"https://box.com/acme", false},
      {"https://notfacebook.com/acme", false},
      {"https://youtube.com.example.net/", false},
      {"facebook.com/acme", false},
      {"/company/acme", false},
      {"", false},
      {"https://[broken/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(_is_social(c.address), c.social) << c.address;
}

// Emails are sorted before the limit of five applies: the six are listed from f to a, yet f is the
// one left out. Phones are judged by their number of digits, so 6 and 16 fail while the 8 of "2019
// 2020" pass, with the line break turned into a space. The address is the first line that has a
// comma and is not a price, a service line or the name itself.
TEST(ExtractCardFields, ReadsEmailsPhonesAndAddressFromListingText) {
  const struct {
    const char* label;
    std::string text, name;
    CardFields expected;
  } cases[] = {
      {"emails sorted, lower-cased, de-duplicated",
       "Mail B@x.com or a@x.com or A@X.COM",
       "Acme",
       {"a@x.com, b@x.com", "", ""}},
      {"at most five emails",
       "f@a.io e@a.io d@a.io c@a.io b@a.io a@a.io",
       "Acme",
       {"a@a.io, b@a.io, c@a.io, d@a.io, e@a.io", "", ""}},
      {"phone trimmed of punctuation", "Call +1 (555) 123-4567. Now", "Acme", {"", "+1 (555) 123-4567", ""}},
      {"bracketed area code keeps its opening bracket", "Tel. (212) 555-0117", "Acme", {"", "(212) 555-0117", ""}},
      {"lone closing bracket is dropped", "Tel. 212) 555-0117", "Acme", {"", "212 555-0117", ""}},
      {"six digits is not a phone", "Code 123456 here", "Acme", {"", "", ""}},
      {"sixteen digits is not a phone", "Id 1234567890123456", "Acme", {"", "", ""}},
      {"years across a line break read as one number", "Since 2019\n2020 best", "Acme", {"", "2019 2020", ""}},
      {"word character before a number", "ref abc1234567", "Acme", {"", "", ""}},
      {"repeated phone kept once", "555-123-4567 or 555-123-4567", "Acme", {"", "555-123-4567", ""}},
      {"address line between name and reviews",
       "Acme\n12 Main Street, Springfield\n4.9 (20 reviews)",
       "Acme",
       {"", "", "12 Main Street, Springfield"}},
      {"price line is never the address",
       "Acme\n$5,000+ minimum\nOak Road, Leeds",
       "Acme",
       {"", "", "Oak Road, Leeds"}},
      {"line without comma is never the address", "Acme\nSpringfield\n", "Acme", {"", "", ""}},
      {"line equal to the name is never the address",
       "Acme, Inc\r\n\r\nBerlin, Germany",
       "ACME, inc",
       {"", "", "Berlin, Germany"}},
      {"service words disqualify", "Services, Branding\nProjects, 12\nLondon, UK", "Acme", {"", "", "London, UK"}},
      {"empty text", "", "Acme", {"", "", ""}},
  };
  for (const auto& c : cases) {
    // The name is passed in so that the line repeating it can be skipped, whatever its case:
    // "Acme, Inc" has a comma and would otherwise come before "Berlin, Germany".
    const CardFields fields = _extract_card_fields(c.text, c.name);
    EXPECT_EQ(fields.emails, c.expected.emails) << c.label;
    EXPECT_EQ(fields.phones, c.expected.phones) << c.label;
    EXPECT_EQ(fields.address, c.expected.address) << c.label;
  }
}

TEST(NormalizeDirectoryCandidates, FillsEveryFieldOfARow) {
  const json payload = payload_of(
      {candidate("  Acme   Digital ", "https://acme.com/?utm_source=goodfirms#top", "/company/acme",
                 "Acme Digital\n12 Main Street, Springfield\nhello@acme.com\n+44 20 7946 0958",
                 {"https://www.linkedin.com/company/acme?utm_source=x", "https://linkedin.com/company/acme?ref=y#a",
                  "https://example.org/acme", "/relative/facebook.com", "https://facebook.com/acme"})});
  // With an empty last argument, the page heading supplies both category and keyword.
  const auto rows = normalize_directory_candidates(payload, PAGE, 50, "");
  ASSERT_EQ(rows.size(), 1u);
  const DirectoryRow& row = rows[0];
  EXPECT_EQ(row.provider, "goodfirms.co");
  // The digest is taken from the cleaned website, so a change to the cleaning rules also changes
  // the ids of rows.
  EXPECT_EQ(row.source_id, "266fc4fc32130d5b62b6d404406653e261733d28");  // SHA-1 of "https://acme.com/"
  EXPECT_EQ(row.name, "Acme Digital");
  EXPECT_EQ(row.category, "SEO Companies");
  EXPECT_EQ(row.address, "12 Main Street, Springfield");
  EXPECT_EQ(row.phone, "+44 20 7946 0958");
  EXPECT_EQ(row.website, "https://acme.com/");
  EXPECT_EQ(row.email, "hello@acme.com");
  EXPECT_EQ(row.social_links,
            "https://www.linkedin.com/company/acme, https://linkedin.com/company/acme, https://facebook.com/acme");
  EXPECT_EQ(row.contact_page, "");
  EXPECT_EQ(row.source_url, "https://www.goodfirms.co/company/acme");
  EXPECT_EQ(row.latitude, "");
  EXPECT_EQ(row.longitude, "");
  EXPECT_EQ(row.keyword, "SEO Companies");
  EXPECT_EQ(row.location, PAGE);
  EXPECT_EQ(row.status, "Directory listing extracted");
  EXPECT_EQ(row.attribution, "Source: goodfirms.co");
  // The time comes from the clock, so only its form is checked: UTC written as +00:00, with six
  // decimals or none.
  EXPECT_TRUE(std::regex_match(row.extracted_at, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?\+00:00)")))
      << row.extracted_at;
}

// Eight candidates give five rows. "Acme Again" has the same website as "Acme" once both are
// cleaned, "GAMMA   corp" equals "Gamma Corp" when case and spacing are ignored, and the relative
// profile of "Delta Two" resolves to that of "Delta".
TEST(NormalizeDirectoryCandidates, TellsWebsitesProfilesAndIdentitiesApart) {
  const json payload = payload_of({
      candidate("Acme", "https://acme.com/?utm_source=x"),
      candidate("Acme Again", "https://acme.com/#contact"),
      candidate("Beta", "https://goodfirms.co/company/beta?ref=list"),
      candidate("Gamma", "http://www.goodfirms.co/company/gamma"),
      candidate("Gamma Corp"),
      candidate("GAMMA   corp"),
      candidate("Delta", "", "https://www.goodfirms.co/company/delta"),
      candidate("Delta Two", "", "/company/delta"),
  });
  const auto rows = normalize_directory_candidates(payload, PAGE, 50, "SEO");
  EXPECT_THAT(names_of(rows), ::testing::ElementsAre("Acme", "Beta", "Gamma", "Gamma Corp", "Delta"));
  EXPECT_EQ(rows[1].website, "");
  EXPECT_EQ(rows[1].source_url, "https://goodfirms.co/company/beta");
  EXPECT_EQ(rows[2].website, "");
  EXPECT_EQ(rows[2].source_url, "http://www.goodfirms.co/company/gamma");
  EXPECT_EQ(rows[3].source_url, PAGE);
  // With neither website nor profile, the identity is the provider and the lower-cased name.
  EXPECT_EQ(rows[3].source_id, "bdd660da564b7b08a2fef1aec169f80ee5d843b6");  // SHA-1 of "goodfirms.co:gamma corp"
  // The keyword given by the caller wins over the heading "SEO Companies".
  EXPECT_EQ(rows[0].category, "SEO");
}

// Near misses mark the limits of the filter: "Compare" goes but "Comparely" stays, and "Get
// started for free" goes but "Get Started Today" stays. The brand is caught with a space, an
// underscore or a hyphen inside it, and blank names give no row.
TEST(NormalizeDirectoryCandidates, SkipsListingChromeAndTheDirectorysOwnBrand) {
  std::vector<json> candidates;
  for (const char* name : {"About Us",
                           "Get started for free",
                           "Still have questions?",
                           "Still have questions",
                           "Legal & Compliance",
                           "legal and compliance",
                           "All Digital Marketing Agencies",
                           "Compare",
                           "GoodFirms",
                           "Good Firms",
                           "good_firms",
                           "Good-Firms",
                           "",
                           "   ",
                           "All Agencies in London",
                           "Get Started Today",
                           "About",
                           "Popular searches",
                           "For agencies and partners",
                           "Writers Guild",
                           "Comparely"}) {
    // Only the name is set, so nothing but the name can decide whether a candidate is kept.
    candidates.push_back(candidate(name));
  }
  const auto rows = normalize_directory_candidates(payload_of(candidates), PAGE, 50, "");
  EXPECT_THAT(names_of(rows),
              ::testing::ElementsAre("All Agencies in London", "Get Started Today", "Writers Guild", "Comparely"));
}

// The skipped "About Us" must not use up one of the five places; a limit on raw candidates would
// stop at "Company 4".
TEST(NormalizeDirectoryCandidates, StopsAtTheRequestedNumberOfUsableRows) {
  std::vector<json> candidates{candidate("About Us")};
  for (int i = 1; i <= 20; ++i) candidates.push_back(candidate("Company " + std::to_string(i)));
  const auto rows = normalize_directory_candidates(payload_of(candidates), PAGE, 5, "");
  EXPECT_THAT(names_of(rows), ::testing::ElementsAre("Company 1", "Company 2", "Company 3", "Company 4", "Company 5"));
}

// An empty heading passes the choice on to the page title, whose spacing is collapsed. The result
// is cut to 250 characters.
TEST(NormalizeDirectoryCandidates, CategoryFallsBackToHeadingThenTitle) {
  const auto from_title =
      normalize_directory_candidates(payload_of({candidate("Acme")}, "", "  Top   SEO  "), PAGE, 5, "");
  ASSERT_EQ(from_title.size(), 1u);
  EXPECT_EQ(from_title[0].category, "Top SEO");
  EXPECT_EQ(from_title[0].keyword, "Top SEO");

  const auto cut = normalize_directory_candidates(payload_of({candidate("Acme")}, std::string(300, 'h')), PAGE, 5, "");
  EXPECT_EQ(cut[0].category, std::string(250, 'h'));
}

TEST(NormalizeDirectoryCandidates, OddPayloadsNeverFail) {
  // The first three entries have no name to use and give no row. A numeric name is turned into
  // text, a list of websites yields its first usable entry after the 7, and an object yields its
  // "url" or "@id". A lone string in "social_links" is ignored even though it is a social address,
  // because a list is expected there.
  const json odd_candidates = json::array({
      5,
      nullptr,
      json::object(),
      {{"name", 12}, {"website", json::array({7, "https://list.example/"})}},
      {{"name", "Object Site"}, {"website", {{"@type", "WebSite"}, {"url", "https://object.example/"}}}},
      {{"name", "Id Site"}, {"website", {{"@id", "https://id.example/"}}}, {"profile_url", 3}},
      {{"name", "Bad Types"}, {"card_text", json::array()}, {"social_links", "https://facebook.com/x"}},
      {{"name", "Bad Profile"}, {"profile_url", "https://[broken/"}},
  });
  const auto rows = normalize_directory_candidates({{"results", odd_candidates}}, PAGE, 50, "");
  EXPECT_THAT(names_of(rows), ::testing::ElementsAre("12", "Object Site", "Id Site", "Bad Types", "Bad Profile"));
  EXPECT_EQ(rows[0].website, "https://list.example/");
  EXPECT_EQ(rows[1].website, "https://object.example/");
  EXPECT_EQ(rows[2].website, "https://id.example/");
  EXPECT_EQ(rows[3].social_links, "");
  // The profile's host cannot be read, so the row falls back to the page address instead of being
  // lost.
  EXPECT_EQ(rows[4].source_url, PAGE);
  EXPECT_EQ(rows[0].category, "");

  // Null, a list, a string, "results" that is no list, and an object without "results" each give
  // no rows.
  for (const json& payload : {json(), json::array(), json("text"), json{{"results", "none"}}, json::object()}) {
    EXPECT_TRUE(normalize_directory_candidates(payload, PAGE, 10, "").empty()) << payload.dump();
  }
  // A page address without a readable host still gives rows, with "directory" in place of the
  // provider.
  const auto no_host = normalize_directory_candidates(payload_of({candidate("Acme")}), "not a page", 10, "");
  ASSERT_EQ(no_host.size(), 1u);
  EXPECT_EQ(no_host[0].provider, "directory");
  EXPECT_EQ(no_host[0].attribution, "Source: directory");
}

}  // namespace
}  // namespace ft
