/*
 * Checks how links worth visiting are picked from a page's HTML, and in which order. The tests
 * start with the constants, go on to the three predicates that judge a text or URL, and end with
 * collect_links, whose results reflect those judgements. Its output is compared as a full ordered
 * list: links found on the page come first, then guessed paths on the same origin, with duplicates
 * dropped and a limit applied. Expected guesses are built from COMMON_CONTACT_PATHS itself, so
 * most cases follow a change to that list.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "web/site_scan.h"

namespace ft {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The origin must come without a trailing slash, because the paths bring their own. List order is
// kept, since the matchers compare by position.
std::vector<std::string> guesses_on(const std::string& origin) {
  std::vector<std::string> links;
  for (const auto& path : COMMON_CONTACT_PATHS) links.push_back(origin + path);
  return links;
}

// Takes the first list by value, so appending to it leaves the caller's vector as it was.
std::vector<std::string> concat(std::vector<std::string> first, const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

TEST(SiteScanConstants, HaveTheProductValues) {
  EXPECT_EQ(MAX_RELEVANT_PAGES, 8);
  EXPECT_EQ(COMMON_CONTACT_PATHS.front(), "/contact");
  EXPECT_EQ(COMMON_CONTACT_PATHS.back(), "/impressum");
  EXPECT_EQ(CONTACT_LINK_GROUPS[1], (std::vector<std::string>{"support", "help", "customer service", "customer care"}));
  EXPECT_EQ(HEADERS[0],
            "User-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
            "Chrome/126.0 Safari/537.36");
  EXPECT_EQ(HEADERS[1], "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
  EXPECT_EQ(HEADERS[2], "Accept-Language: en-US,en;q=0.8");
}

TEST(ContactPriority, FindsTheFirstGroupWithAWordAsSubstring) {
  // The lowest group number wins, not the earliest word: "about support and contact" holds words
  // of groups 2, 1 and 0 and gives 0. Case is ignored, and hyphens, underscores and runs of
  // whitespace match the single space in "customer service".
  const std::vector<std::pair<std::string, std::optional<int>>> cases = {
      {"/contact", 0},
      {"/contactless", 0},
      {"helpdesk", 1},
      {"Customer-Care", 1},
      {"customer_service", 1},
      {"  CUSTOMER \t SERVICE ", 1},
      {"/about-us", 2},
      {"our_team", 2},
      {"/offices/berlin", 3},
      {"Impressum", 4},
      {"about support and contact", 0},
      {"/blog/news", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [value, group] : cases) EXPECT_EQ(_contact_priority(value), group) << value;
}

TEST(IsContactPage, LooksOnlyAtTheDecodedPath) {
  // %63 decodes to "c", so that path matches. A word in the query or host doesn't count, and
  // neither does "about", although it has a priority group of its own.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://shop.test/Contact-Us", true},     {"https://shop.test/help/faq", true},
      {"https://shop.test/%63ontact", true},      {"https://shop.test/about", false},
      {"https://shop.test/?page=contact", false}, {"https://contact.shop.test/", false},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(_is_contact_page(url), expected) << url;
}

TEST(LooksLikeHtmlPage, RejectsFilesByExtensionAtTheEndOfAPathOrSegment) {
  // The extension must end the segment: ".js" rejects app.js but not data.json or index.jsp. A
  // trailing slash or a query after the name doesn't hide it.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://shop.test/brochure.pdf", false},     {"https://shop.test/files/report.PDF/", false},
      {"https://shop.test/a.docx", false},           {"https://shop.test/photo.jpeg?size=large", false},
      {"https://shop.test/app.js", false},           {"https://shop.test/sitemap.xml", false},
      {"https://shop.test/data.json", true},         {"https://shop.test/index.jsp", true},
      {"https://shop.test/brochure.pdf.html", true}, {"https://shop.test/contact", true},
      {"https://shop.test/?file=a.pdf", true},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(_looks_like_html_page(url), expected) << url;
}

TEST(CollectLinks, PutsRealLinksByGroupAndOrderBeforeTheGuesses) {
  const std::string html = R"html(
    <a href="/blog">Blog</a>
    <a href="/privacy">Privacy</a>
    <a href="mailto:contact@shop.test">contact</a>
    <a href="tel:+1555">Help line</a>
    <a href="JavaScript:void(0)">Contact</a>
    <a href="#contact">Contact</a>
    <a href="   ">Contact</a>
    <a href="/who">Who we are</a>
    <a href="/x">Reach us</a>
    <a href="/kontakt%2Dcontact?from=nav#form">Kontakt</a>
    <a>Contact without href</a>)html";
  // /x and the kontakt link share group 0 and keep page order, while /privacy comes last although
  // it appears early. Query and fragment are cut off, but %2D stays encoded.
  EXPECT_THAT(collect_links(html, "https://shop.test/start"),
              ElementsAreArray(concat({"https://shop.test/x", "https://shop.test/kontakt%2Dcontact",
                                       "https://shop.test/who", "https://shop.test/privacy"},
                                      guesses_on("https://shop.test"))));
}

TEST(CollectLinks, KeepsOnlyHtmlPagesOfTheSameSite) {
  const std::string html = R"html(
    <a href="https://shop.test/contact">Contact (bare host)</a>
    <a href="http://www.shop.test:8080/support">Support (www, other port, http)</a>
    <a href="https://store.shop.test/about">About the store (sub-domain)</a>
    <a href="https://othershop.test/contact">Contact a partner</a>
    <a href="ftp://www.shop.test/contact">Contact by ftp</a>
    <a href="/contact-form.pdf">Contact form</a>
    <a href="/contact">Contact again</a>)html";
  EXPECT_THAT(
      collect_links(html, "https://www.shop.test/", 3),
      ElementsAre("https://shop.test/contact", "https://www.shop.test/contact", "http://www.shop.test:8080/support"));
}

TEST(CollectLinks, GuessesLieAtTheRootOfThePagesOwnSchemeAndHost) {
  EXPECT_THAT(collect_links("", "http://shop.test:8080/deep/page.html?x=1"),
              ElementsAreArray(guesses_on("http://shop.test:8080")));
}

TEST(CollectLinks, AllowsAtLeastOneLink) {
  // Limits below 1 act as 1, and the real link takes that place ahead of any guess.
  for (int limit : {1, 0, -5}) {
    EXPECT_THAT(collect_links("<a href='/help'>Help</a>", "https://shop.test/", limit),
                ElementsAre("https://shop.test/help"))
        << limit;
  }
  EXPECT_EQ(collect_links("", "https://shop.test/").size(), 15u);
  EXPECT_EQ(collect_links("", "https://shop.test/", 4).size(), 4u);
}

// A long listing page: every relevant link once, first sighting first, however many there are.
TEST(CollectLinks, AHighLimitKeepsEveryDistinctLinkInOrder) {
  std::string html;
  std::vector<std::string> expected;
  for (int i = 0; i < 5000; ++i) {
    const std::string path = "/contact/" + std::to_string(i);
    // The third anchor differs from the first only by its query, so it collapses into it. That
    // leaves 5000 real links plus 15 guesses, far below the limit.
    html += "<a href='" + path + "'>x</a><a href='https://elsewhere.test" + path + "'>x</a><a href='" + path +
            "?again'>x</a>";
    expected.push_back("https://shop.test" + path);
  }
  EXPECT_THAT(collect_links(html, "https://shop.test/", 1'000'000),
              ElementsAreArray(concat(expected, guesses_on("https://shop.test"))));
}

TEST(CollectLinks, BytesOfTheBaseThatAreNotUtf8BecomeReplacementCharacters) {
  // The relative link resolves inside the base's directory, while the guess starts at the root. EF
  // BF BD is U+FFFD in UTF-8.
  EXPECT_THAT(collect_links("<a href='contact'>Contact</a>", "https://shop.test/caf\xE9/", 2),
              ElementsAre("https://shop.test/caf\xEF\xBF\xBD/contact", "https://shop.test/contact"));
  EXPECT_THAT(collect_links("", "https://sh\xFFop.test:80\xB5/", 1),
              ElementsAre("https://sh\xEF\xBF\xBDop.test:80\xEF\xBF\xBD/contact"));
}

TEST(CollectLinks, ABaseWithoutAHostGivesNoLinks) {
  for (const char* base : {"http:", "https:///contact", "http://www./", "/contact", ""}) {
    EXPECT_THAT(collect_links("<a href='/contact'>Contact</a><a href='https://shop.test/help'>Help</a>", base),
                ElementsAre())
        << base;
  }
}

TEST(CollectLinks, AnUnreadableHrefEndsThePageLinksButKeepsThoseBeforeIt) {
  // The unclosed bracket makes the second href unparsable, so the /support anchor after it is not
  // collected as a page link. Guesses are still added.
  const std::string html = R"html(
    <a href="/about">About</a>
    <a href="http://[oops/contact">Contact</a>
    <a href="/support">Support</a>)html";
  std::vector<std::string> guesses = guesses_on("https://shop.test");
  std::erase(guesses, "https://shop.test/about");  // already kept as a real link
  EXPECT_THAT(collect_links(html, "https://shop.test/"),
              ElementsAreArray(concat({"https://shop.test/about"}, guesses)));
}

}  // namespace
}  // namespace ft
