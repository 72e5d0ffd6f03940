// The whole page harvest against loopback directory pages in headless Chromium.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "directory/directory_access_error.h"
#include "directory/directory_page_harvest.h"
#include "nested_json.h"

namespace ft {
namespace {

using std::chrono::milliseconds;

HarvestPacing quick_pacing() {
  HarvestPacing pacing;
  pacing.navigation_timeout = milliseconds(30000);
  pacing.settle_wait = milliseconds(100);
  pacing.body_text_timeout = milliseconds(10000);
  pacing.scroll_wait = milliseconds(600);
  pacing.robots.connect_timeout = milliseconds(3000);
  pacing.robots.read_timeout = milliseconds(3000);
  return pacing;
}

std::string listings(int first, int count) {
  std::string html;
  for (int i = first; i < first + count; ++i) {
    const std::string id = std::to_string(i);
    html += "<article><h3>Agency " + id + "</h3><p>" + id +
            " Main Street, Springfield</p>"
            "<a href=\"https://agency" +
            id + ".example/?utm_source=dir\">Visit website</a></article>";
  }
  return html;
}

// Each scroll to the bottom appends five more listings, so the page keeps growing (every listing
// is taller than a fifth of the viewport, so there is always something to scroll).
const std::string GROWING_SCRIPT = R"(<script>
  let next = 5;
  window.addEventListener('scroll', () => {
    for (let i = 0; i < 5; i += 1, next += 1) {
      const card = document.createElement('article');
      card.innerHTML = '<h3>Agency ' + next + '</h3>' +
        '<a href="https://agency' + next + '.example/">Visit website</a>';
      document.body.appendChild(card);
    }
  });
</script>)";

// Page text and structured data that carry lone UTF-16 surrogates, beside ordinary listings.
const std::string LONE_SURROGATES = R"(<p id="note">Note</p>
<article><h3 id="odd">Odd</h3><a href="https://odd.example/">Visit website</a></article>
<script>
  document.getElementById('note').textContent = 'Broken \ud800 text';
  document.getElementById('odd').textContent = 'Odd \udc00 Agency';
</script>
<script type="application/ld+json">
  {"@type": "Organization", "name": "Lone \ud800 Org", "url": "https://lone.example/"}
</script>)";

// Structured data whose website and social link sit a few hundred lists deep.
const std::string DEEP_VALUE =
    R"(<script type="application/ld+json">{"@type": "Organization", "name": "Deep Value Co", "url": )" +
    test::nested_list(400, R"("https://deep.example/")") + R"(, "sameAs": [)" +
    test::nested_list(400, R"("https://facebook.com/deep")") + R"(, "https://twitter.com/deepvalue"]}</script>)";

class HarvestSite {
 public:
  HarvestSite() {
    server_.Get("/robots.txt", [this](const httplib::Request&, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      response.status = robots_status_;
      response.set_content(robots_body_, "text/plain");
    });
    server_.Get("/list", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<html><head><title>SEO Agencies</title></head><body><h1>SEO Agencies</h1>" +
                               listings(0, 25) + "</body></html>",
                           "text/html");
    });
    server_.Get("/growing", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<html><head><title>Growing</title><style>article{min-height:400px}</style></head><body>" +
                               listings(0, 5) + GROWING_SCRIPT + "</body></html>",
                           "text/html");
    });
    server_.Get("/captcha", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<html><body><p>Please solve the CAPTCHA</p>" + listings(0, 3) + "</body></html>",
                           "text/html");
    });
    server_.Get("/human", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<html><body><div>Verify</div><div>you   are</div><div>Human</div></body></html>",
                           "text/html");
    });
    server_.Get("/surrogates", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(
          "<html><head><title>Odd text</title></head><body>" + listings(0, 2) + LONE_SURROGATES + "</body></html>",
          "text/html");
    });
    server_.Get("/deep-value", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(
          "<html><head><title>Deep</title></head><body>" + listings(0, 2) + DEEP_VALUE + "</body></html>", "text/html");
    });
    server_.Get("/private/list", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<html><body>" + listings(0, 3) + "</body></html>", "text/html");
    });
    server_.Get("/redirect",
                [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/private/list"); });
    server_.Get("/moved", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/list"); });
    server_.Get("/empty", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<html><body><h2>Nothing listed</h2><p>Come back later.</p></body></html>", "text/html");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(milliseconds(5));
  }
  ~HarvestSite() {
    server_.stop();
    thread_.join();
  }
  void robots(int status, const std::string& body) {
    std::lock_guard lock(mutex_);
    robots_status_ = status;
    robots_body_ = body;
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  int robots_status_ = 404;
  std::string robots_body_;
};

struct HarvestRun {
  std::vector<std::string> log;
  std::vector<DirectoryRow> rows;
  std::string error;  // the DirectoryAccessError message, when one was raised
};

HarvestRun harvest(const std::string& url, std::size_t max_results, bool stop = false) {
  HarvestRun run;
  try {
    run.rows = extract_directory_page(
        url, max_results, [&](const std::string& line) { run.log.push_back(line); }, [&] { return stop; }, "",
        quick_pacing());
  } catch (const DirectoryAccessError& error) {
    run.error = error.what();
  }
  return run;
}

TEST(HarvestPacing, DefaultsAreTheProductValues) {
  const HarvestPacing pacing;
  EXPECT_EQ(pacing.navigation_timeout, milliseconds(90000));
  EXPECT_EQ(pacing.settle_wait, milliseconds(3500));
  EXPECT_EQ(pacing.body_text_timeout, milliseconds(10000));
  EXPECT_EQ(pacing.scroll_wait, milliseconds(1200));
  EXPECT_EQ(pacing.robots.connect_timeout, milliseconds(5000));
  EXPECT_EQ(pacing.robots.read_timeout, milliseconds(12000));
  EXPECT_EQ(pacing.robots.attempt_deadline, milliseconds(30000));
}

TEST(ExtractDirectoryPage, RefusesBeforeOpeningAnyBrowser) {
  HarvestSite site;
  const HarvestRun invalid = harvest("not a directory", 10);
  EXPECT_EQ(invalid.error, "Enter a valid HTTP or HTTPS directory URL.");
  EXPECT_TRUE(invalid.log.empty());

  site.robots(403, "");
  const HarvestRun refused = harvest(site.url("/list"), 10);
  EXPECT_EQ(refused.error, "robots.txt access was refused (403)");
  EXPECT_THAT(refused.log, ::testing::ElementsAre("Checking the website's robots.txt rules..."));

  site.robots(200, "User-agent: *\nDisallow: /list\n");
  EXPECT_EQ(harvest(site.url("/list"), 10).error, "This URL is disallowed by the website's robots.txt rules");
}

TEST(ExtractDirectoryPage, HarvestsListingsUpToTheRequestedNumber) {
  HarvestSite site;
  const HarvestRun run = harvest(site.url("/list"), 10);
  ASSERT_EQ(run.error, "");
  EXPECT_THAT(run.log,
              ::testing::ElementsAre("Checking the website's robots.txt rules...",
                                     "No robots.txt restrictions found. Opening the public directory page..."));
  ASSERT_EQ(run.rows.size(), 10u);
  EXPECT_EQ(run.rows[0].name, "Agency 0");
  EXPECT_EQ(run.rows[0].website, "https://agency0.example/");
  EXPECT_EQ(run.rows[0].address, "0 Main Street, Springfield");
  EXPECT_EQ(run.rows[0].category, "SEO Agencies");
  EXPECT_EQ(run.rows[0].provider, "127.0.0.1");
  EXPECT_EQ(run.rows[9].name, "Agency 9");
}

TEST(ExtractDirectoryPage, KeepsScrollingAGrowingPageForEightCycles) {
  HarvestSite site;
  const HarvestRun run = harvest(site.url("/growing"), 500);
  ASSERT_EQ(run.error, "");
  // Five listings at first and five more after each of the seven scrolls between eight cycles.
  ASSERT_EQ(run.rows.size(), 40u);
  EXPECT_EQ(run.rows.front().name, "Agency 0");
  EXPECT_EQ(run.rows.back().name, "Agency 39");
}

TEST(ExtractDirectoryPage, RefusesVerificationWalls) {
  HarvestSite site;
  const std::string message = "The directory requires verification, login, or permission. No bypass was attempted.";
  EXPECT_EQ(harvest(site.url("/captcha"), 10).error, message);
  EXPECT_EQ(harvest(site.url("/human"), 10).error, message);
}

TEST(ExtractDirectoryPage, NoListingsIsAnErrorUnlessStopped) {
  HarvestSite site;
  EXPECT_EQ(harvest(site.url("/empty"), 10).error,
            "No recognizable company listings were found on this page. Try another directory results URL.");

  const HarvestRun stopped = harvest(site.url("/list"), 10, true);
  EXPECT_EQ(stopped.error, "");
  EXPECT_TRUE(stopped.rows.empty());
}

std::vector<std::string> names_of(const std::vector<DirectoryRow>& rows) {
  std::vector<std::string> names;
  for (const DirectoryRow& row : rows) names.push_back(row.name);
  return names;
}

TEST(ExtractDirectoryPage, LoneSurrogatesInPageTextAndStructuredDataCostNoListing) {
  HarvestSite site;
  const HarvestRun run = harvest(site.url("/surrogates"), 50);
  ASSERT_EQ(run.error, "");
  EXPECT_THAT(names_of(run.rows),
              ::testing::ElementsAre("Agency 0", "Agency 1", "Odd \xEF\xBF\xBD Agency", "Lone \xEF\xBF\xBD Org"));
  EXPECT_EQ(run.rows.back().website, "https://lone.example/");
}

TEST(ExtractDirectoryPage, DeeplyNestedStructuredDataValuesCostNoListing) {
  HarvestSite site;
  const HarvestRun run = harvest(site.url("/deep-value"), 50);
  ASSERT_EQ(run.error, "");
  ASSERT_THAT(names_of(run.rows), ::testing::ElementsAre("Agency 0", "Agency 1", "Deep Value Co"));
  EXPECT_EQ(run.rows[2].website, "");
  EXPECT_EQ(run.rows[2].social_links, "https://twitter.com/deepvalue");
}

TEST(ExtractDirectoryPage, TheAddressARedirectEndsAtPassesTheRobotsGateAndNamesTheRows) {
  HarvestSite site;
  site.robots(200, "User-agent: *\nDisallow: /private\n");
  const HarvestRun refused = harvest(site.url("/redirect"), 10);
  EXPECT_EQ(refused.error, "This URL is disallowed by the website's robots.txt rules");
  EXPECT_TRUE(refused.rows.empty());

  const HarvestRun moved = harvest(site.url("/moved"), 2);
  ASSERT_EQ(moved.error, "");
  ASSERT_EQ(moved.rows.size(), 2u);
  for (const DirectoryRow& row : moved.rows) {
    EXPECT_EQ(row.location, site.url("/list"));
    EXPECT_EQ(row.source_url, site.url("/list"));
  }
}

}  // namespace
}  // namespace ft
