#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/url_parts.h"
#include "pdf_shop_on_both_schemes.h"
#include "quick_http_settings.h"
#include "support/loopback_server.h"
#include "web/site_scan.h"

namespace ft {
namespace {

using test::LoopbackServer;
using test::quick_http_settings;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::StartsWith;
using namespace std::chrono_literals;

const std::filesystem::path SITES = std::filesystem::path(FT_TEST_DATA_DIR) / "sites";

// Sends each named host, on both ports, to the loopback server.
HttpSettings routed(const std::vector<std::string>& hosts, int http_port, int https_port) {
  HttpSettings settings = quick_http_settings();
  for (const auto& host : hosts) {
    settings.connect_to.push_back(host + ":80:127.0.0.1:" + std::to_string(http_port));
    settings.connect_to.push_back(host + ":443:127.0.0.1:" + std::to_string(https_port));
  }
  return settings;
}

std::vector<std::string> with_guesses(std::vector<std::string> paths) {
  for (const auto& guess : COMMON_CONTACT_PATHS) {
    if (std::find(paths.begin(), paths.end(), guess) == paths.end()) paths.push_back(guess);
  }
  return paths;
}

TEST(EnrichWebsite, RejectsUnusableAddressesWithoutARequest) {
  for (const std::string website : {"", "   ", "not a website", "https://user:secret@shop.test/", "ftp://shop.test/"}) {
    ContactFindings findings = enrich_website(website);
    EXPECT_EQ(findings, (ContactFindings{"", "", "", "", "", "Invalid website", 0})) << website;
  }
}

TEST(EnrichWebsite, AStopBeforeTheFirstRequestRequestsNothing) {
  LoopbackServer site;
  site.serve_folder(SITES / "agency");
  site.start();
  ContactFindings findings = enrich_website(
      site.url("/"), [] { return true; }, quick_http_settings());
  EXPECT_EQ(findings, (ContactFindings{"", "", "", "", "", "Stopped", 0}));
  EXPECT_EQ(site.request_count(), 0u);
}

TEST(EnrichWebsite, CrawlsRelevantPagesAndMergesTheirContacts) {
  LoopbackServer site;
  site.serve_folder(SITES / "agency");
  site.start();
  ContactFindings findings = enrich_website(site.origin(), {}, quick_http_settings());

  EXPECT_EQ(findings.email, "0ops@agency.test, a@agency.test, b@agency.test, c@agency.test, d@agency.test");
  EXPECT_EQ(findings.phone, "+1 555 010 0199, +15550100200");
  EXPECT_EQ(findings.phone_extra, findings.phone);
  EXPECT_EQ(findings.social_links, "https://www.facebook.com/agency, https://www.linkedin.com/company/agency");
  EXPECT_EQ(findings.contact_page, site.url("/contact"));
  EXPECT_EQ(findings.scan_status, "Contacts found");
  EXPECT_EQ(findings.pages_scanned, 5);
  // Home, its real links by group, then a page's own new link ahead of the rest, then the guesses;
  // the brochure (a PDF) and the blog (no topic) are never requested.
  EXPECT_THAT(site.paths(), ElementsAreArray(with_guesses({"/", "/contact", "/about-us", "/leadership"})));
}

TEST(EnrichWebsite, TriesTheGuessesWhenTheHomePageHasNoLinksAndFailedOnesCostNoBudget) {
  LoopbackServer site;
  site.serve_folder(SITES / "plain");
  site.start();
  ContactFindings findings = enrich_website(site.url("/"), {}, quick_http_settings());
  EXPECT_EQ(findings.email, "jo@plain.test");
  EXPECT_EQ(findings.contact_page, site.url("/team")) << "the first page that showed an address";
  EXPECT_EQ(findings.scan_status, "Contacts found");
  EXPECT_EQ(findings.pages_scanned, 2);
  EXPECT_THAT(site.paths(), ElementsAreArray(with_guesses({"/"})));
}

TEST(EnrichWebsite, ReadsNineOfTwentyRelevantPages) {
  LoopbackServer site;
  std::string home = "<p>Home</p>";
  for (int i = 1; i <= 20; ++i) {
    const std::string path = "/contact-" + std::to_string(i);
    home += "<a href='" + path + "'>Contact " + std::to_string(i) + "</a>";
    site.page(path, "<p>office " + std::to_string(i) + "</p>");
  }
  site.page("/", home);
  site.start();
  ContactFindings findings = enrich_website(site.url("/"), {}, quick_http_settings());
  EXPECT_EQ(findings.pages_scanned, 9);
  EXPECT_EQ(findings.scan_status, "No contacts found");
  EXPECT_EQ(findings.contact_page, site.url("/contact-8")) << "the last contact page read";
  const std::vector<std::string> paths = site.paths();
  EXPECT_EQ(
      std::count_if(paths.begin(), paths.end(), [](const std::string& path) { return path.starts_with("/contact-"); }),
      8);
  // The first relevant page's eleven new guesses jump the queue and fail, costing no budget.
  EXPECT_EQ(paths.size(), 9u + 11u);
}

TEST(EnrichWebsite, AGuessRedirectingHomeIsReadOnceMoreWithoutQueueingItsLinksAgain) {
  LoopbackServer site;
  site.page("/", "<p>Mail us: home@shop.test</p>");
  site.redirect("/contact", "/");
  site.start();
  ContactFindings findings = enrich_website(site.url("/"), {}, quick_http_settings());
  EXPECT_EQ(findings.pages_scanned, 2);
  EXPECT_EQ(findings.email, "home@shop.test");
  EXPECT_EQ(findings.contact_page, site.url("/"));
  std::vector<std::string> expected = with_guesses({"/", "/contact", "/"});
  EXPECT_THAT(site.paths(), ElementsAreArray(expected));
}

struct ContactPageCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> pages;  // path, html
  std::string contact_path;                                // empty: none
};

TEST(EnrichWebsite, ChoosesTheLastContactPageElseTheFirstPageWithContacts) {
  const std::vector<ContactPageCase> cases = {
      {"a later support page replaces the contact page",
       {{"/", "<p>info@shop.test</p><a href='/contact'>Contact</a><a href='/help'>Help</a>"},
        {"/contact", "<p>Write to us</p>"},
        {"/help", "<p>FAQ</p>"}},
       "/help"},
      {"the home page counts when nothing else shows contacts",
       {{"/", "<p>info@shop.test</p><a href='/about'>About</a>"}, {"/about", "<p>Since 1990</p>"}},
       "/"},
      {"a contact path wins even without contacts",
       {{"/", "<p>info@shop.test</p>"}, {"/about", "<p>+44 20 7946 0000</p>"}, {"/support", "<p>Open a ticket</p>"}},
       "/support"},
      {"the first further page with contacts",
       {{"/", "<p>Hello</p><a href='/about'>About</a><a href='/team'>Team</a>"},
        {"/about", "<p>+44 20 7946 0000</p>"},
        {"/team", "<p>jo@shop.test</p>"}},
       "/about"},
      {"no contacts anywhere", {{"/", "<p>Hello</p><a href='/about'>About</a>"}, {"/about", "<p>Hi</p>"}}, ""},
  };
  for (const auto& scenario : cases) {
    LoopbackServer site;
    for (const auto& [path, html] : scenario.pages) site.page(path, html);
    site.start();
    ContactFindings findings = enrich_website(site.url("/"), {}, quick_http_settings());
    EXPECT_EQ(findings.contact_page, scenario.contact_path.empty() ? "" : site.url(scenario.contact_path))
        << scenario.name;
  }
}

TEST(EnrichWebsite, StaysOnTheSiteAcrossWwwButNotOntoSubDomains) {
  LoopbackServer site;
  site.server().Get("/", [](const httplib::Request& request, httplib::Response& response) {
    if (request.get_header_value("Host") == "www.shop.test") {
      response.set_content(
          "<a href='http://shop.test/contact'>Contact</a>"
          "<a href='http://store.shop.test/about'>About the store</a>",
          "text/html");
    } else {
      response.set_content("<p>other home</p>", "text/html");
    }
  });
  site.server().Get("/contact", [](const httplib::Request& request, httplib::Response& response) {
    if (request.get_header_value("Host") == "shop.test") {
      response.set_content("<p>sales@shop.test</p>", "text/html");
    } else {
      response.status = 404;
    }
  });
  site.page("/about", "<p>about</p>");
  site.start();
  HttpSettings settings = routed({"www.shop.test", "shop.test", "store.shop.test"}, site.port(), site.port());
  ContactFindings findings = enrich_website("http://www.shop.test/", {}, settings);
  EXPECT_EQ(findings.email, "sales@shop.test");
  EXPECT_EQ(findings.contact_page, "http://shop.test/contact");
  const std::vector<std::string> requests = site.requests();
  EXPECT_EQ(requests.at(1), "shop.test /contact");
  for (const auto& request : requests) EXPECT_THAT(request, ::testing::Not(StartsWith("store.shop.test"))) << request;
  EXPECT_THAT(requests, ::testing::Contains("www.shop.test /about")) << "the guess lies on the page's own host";
}

TEST(EnrichWebsite, FallsBackToPlainHttpForAHomePageWithoutTls) {
  LoopbackServer plain;
  plain.page("/", "<a href='https://shop.test/contact'>Contact</a>");
  plain.page("/contact", "<p>+49 30 1234567</p>");
  plain.start();
  // https goes to a server without TLS, as on a site with no certificate at all.
  HttpSettings settings = routed({"shop.test"}, plain.port(), plain.port());
  ContactFindings findings = enrich_website("shop.test", {}, settings);
  EXPECT_EQ(findings.scan_status, "Contacts found");
  EXPECT_EQ(findings.phone, "+49 30 1234567");
  EXPECT_EQ(findings.contact_page, "http://shop.test/contact");
  EXPECT_EQ(findings.pages_scanned, 2);
}

TEST(EnrichWebsite, FailsWhenTheHomePageIsAPdfOverBothSchemes) {
  test::PdfShopOnBothSchemes shop;
  ContactFindings findings = enrich_website("https://shop.test", {}, shop.http_settings());
  EXPECT_EQ(findings, (ContactFindings{"", "", "", "", "", "Failed: Unsupported content type: application/pdf", 0}));
}

TEST(EnrichWebsite, ReportsAHomePageThatGivesNoHtml) {
  LoopbackServer site;
  site.page("/empty", "");
  site.stalled("/stall");
  site.redirect("/loop", "/loop");
  site.start();
  const std::string refused = "http://127.0.0.1:" + std::to_string(test::closed_loopback_port()) + "/";

  EXPECT_EQ(enrich_website(site.url("/empty"), {}, quick_http_settings()).scan_status, "Failed");
  EXPECT_EQ(enrich_website(site.url("/missing"), {}, quick_http_settings()).scan_status,
            "Failed: HTTP error 404 Not Found for " + site.url("/missing"));
  for (const std::string& url : {site.url("/stall"), site.url("/loop"), refused}) {
    ContactFindings findings = enrich_website(url, {}, quick_http_settings());
    EXPECT_THAT(findings.scan_status, StartsWith("Failed: ")) << url;
    EXPECT_GT(findings.scan_status.size(), 8u) << url;
    EXPECT_EQ(findings.pages_scanned, 0) << url;
  }
}

TEST(EnrichWebsite, FailsOnAHomePageThatNeverFinishes) {
  test::RawResponder dripping = test::dripping_body("text/html", "<p>");
  HttpSettings settings = quick_http_settings();
  settings.attempt_deadline = 2s;
  ContactFindings findings = enrich_website(dripping.url("/home"), {}, settings);
  EXPECT_EQ(findings.scan_status,
            "Failed: Read timed out: the answer from " + dripping.url("/home") + " took longer than 2000 ms");
  EXPECT_EQ(findings.pages_scanned, 0);
}

TEST(EnrichWebsite, SkipsFurtherPagesThatFail) {
  LoopbackServer site;
  site.page("/", "<a href='/contact'>Contact</a><a href='/support'>Support</a><a href='/about'>About</a>");
  site.stalled("/contact");
  site.server().Get("/support", [](const httplib::Request&, httplib::Response& response) { response.status = 503; });
  site.page("/about", "<p>hello@shop.test</p>");
  site.start();
  ContactFindings findings = enrich_website(site.url("/"), {}, quick_http_settings());
  EXPECT_EQ(findings.pages_scanned, 2);
  EXPECT_EQ(findings.email, "hello@shop.test");
  EXPECT_EQ(findings.contact_page, site.url("/about"));
}

TEST(EnrichWebsite, AStopBetweenPagesKeepsWhatWasFound) {
  LoopbackServer site;
  site.serve_folder(SITES / "agency");
  site.start();
  int asked = 0;
  // Asked before the home page, then before each further page: stop before the third page.
  auto stop_after_two_pages = [&asked] { return ++asked > 3; };
  ContactFindings findings = enrich_website(site.url("/"), stop_after_two_pages, quick_http_settings());
  EXPECT_EQ(findings.scan_status, "Stopped");
  EXPECT_EQ(findings.pages_scanned, 3);
  EXPECT_EQ(findings.contact_page, site.url("/contact"));
  EXPECT_EQ(findings.phone, "+1 555 010 0199");
  EXPECT_THAT(site.paths(), ElementsAre("/", "/contact", "/about-us"));
}

TEST(EnrichWebsite, AnUnreadableLinkInAPageDoesNotEndTheScan) {
  LoopbackServer site;
  site.page("/", "<a href='http://[oops/'>broken</a><p>desk@shop.test</p><a href='/help'>Help</a>");
  site.page("/contact", "<p>+44 20 7946 0000</p>");
  site.page("/help", "<p>FAQ</p>");
  site.start();
  ContactFindings findings = enrich_website(site.url("/"), {}, quick_http_settings());
  EXPECT_EQ(findings.scan_status, "Contacts found");
  EXPECT_EQ(findings.email, "desk@shop.test");
  EXPECT_EQ(findings.phone, "+44 20 7946 0000");
  // The page's own links end at the unreadable one; the guesses still lead to /contact and /help.
  EXPECT_EQ(findings.pages_scanned, 3);
  EXPECT_EQ(findings.contact_page, site.url("/help"));
}

}  // namespace
}  // namespace ft
