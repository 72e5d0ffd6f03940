// The three jobs behind a forward proxy named by the standard variables. Loopback is never
// proxied, so the test setting FERNTRACE_PROXY_LOOPBACK sends loopback through the proxy as well:
// every request then stays on this machine, and a request that went around the proxy shows as
// one the fixture server received without the proxy's Via header.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "jobs/directory_scan_job.h"
#include "jobs/maps_job.h"
#include "jobs/website_scan_job.h"
#include "maps/fixture_map_service.h"
#include "store/sqlite_database.h"
#include "support/forward_proxy.h"
#include "support/loopback_server.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace ft {
namespace {

using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// Remembers every request a fixture server received without passing the proxy.
class Bypasses {
 public:
  explicit Bypasses(test::LoopbackServer& server) {
    // The handler runs before routing and returns Unhandled, so the request still gets its normal
    // page and the test sees the job's usual behaviour.
    server.server().set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
      if (!request.has_header("Via")) {
        std::lock_guard lock(mutex_);
        paths_.push_back(request.path);
      }
      return httplib::Server::HandlerResponse::Unhandled;
    });
  }
  // Returns a copy made under the lock, because the handler adds paths from the server's own
  // threads.
  std::vector<std::string> paths() {
    std::lock_guard lock(mutex_);
    return paths_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> paths_;
};

class JobsThroughProxy : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clearing has to come before the set calls, or it could take away the addresses they put in.
    environment.clear_proxies();
    environment.set("http_proxy", proxy.address());
    environment.set("https_proxy", proxy.address());
    environment.set("FERNTRACE_PROXY_LOOPBACK", "1");
  }

  // Compares the whole request line with the absolute URL in it, the form a client sends to a
  // forward proxy. Asking for the site's "/" is therefore not satisfied by a request for
  // "/contact".
  bool proxy_carried(const std::string& url) {
    const auto requests = proxy.requests();
    return std::find(requests.begin(), requests.end(), "GET " + url + " HTTP/1.1") != requests.end();
  }

  // A headless map search for "bakery Leeds" whose one listing is Fresh Bakery; the leads it saved.
  struct MapSearch {
    JobOutcome outcome;
    std::vector<Lead> leads;
  };
  // Runs the job to its end with the fixture's database and stop flag, so a test must finish
  // changing the environment before it calls this.
  MapSearch search_fresh_bakery(test::FixtureMapService& service) {
    service.search_results({{"/maps/place/Fresh/@3.5,4.5"}});
    service.place("Fresh", test::listing_page("Fresh Bakery", "", "+1 555 0202"));
    service.serve_places();
    GoogleMapsScraper::Options options;
    options.origin = service.origin();
    options.headless = true;
    options.pacing = {0ms, 20ms, 20ms, 100ms, 0.03};
    MapSearch search;
    StopFlag extraction_stop;
    JobCallbacks<ReportedLead> callbacks;
    callbacks.result = [&search](const ReportedLead& reported) { search.leads.push_back(reported.lead); };
    search.outcome = run_maps_job(database, {"bakery", "Leeds", 5, false}, stop, extraction_stop, callbacks, options);
    return search;
  }

  // The folder is declared before the database that lives in it, so it is created first and
  // removed last.
  test::TempFolder folder;
  SqliteDatabase database{folder / "leads.db"};
  test::ForwardProxy proxy;
  test::ScopedEnvironment environment;
  StopFlag stop;
};

TEST_F(JobsThroughProxy, ASiteScanFetchesEveryPageThroughTheProxy) {
  test::LoopbackServer site;
  Bypasses bypasses(site);
  site.page("/", "<p>hello@one.test</p><a href='/contact'>Contact</a>");
  site.page("/contact", "<p>+44 20 7946 0000</p>");
  site.start();

  std::vector<ScanRow> rows;
  JobCallbacks<ScanRow> callbacks;
  callbacks.result = [&rows](const ScanRow& row) { rows.push_back(row); };
  run_website_scan({site.url("/")}, stop, database, callbacks);

  // Two pages are fetched but one row comes back: a row stands for the site, not for a page.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].email, "hello@one.test");
  EXPECT_TRUE(proxy_carried(site.url("/")));
  EXPECT_TRUE(proxy_carried(site.url("/contact")));
  // proxy_carried only shows that a request used the proxy; the empty list also rules out a
  // second, direct request for the same page.
  EXPECT_THAT(bypasses.paths(), IsEmpty());
}

TEST_F(JobsThroughProxy, ADirectoryPageAndItsRobotsTxtComeThroughTheProxy) {
  test::LoopbackServer directory;
  Bypasses bypasses(directory);
  // Binary mode keeps the saved page's bytes as they are, without newline translation.
  std::ifstream page(std::filesystem::path(FT_TEST_DATA_DIR) / "directory" / "strong_card.html", std::ios::binary);
  directory.page("/list", std::string(std::istreambuf_iterator<char>(page), {}));
  directory.page("/robots.txt", "User-agent: *\nAllow: /\n", "text/plain");
  directory.start();

  std::vector<DirectoryRow> rows;
  JobCallbacks<DirectoryRow> callbacks;
  callbacks.result = [&rows](const DirectoryRow& row) { rows.push_back(row); };
  DirectoryScanOptions options;
  options.pacing = fast_harvest_pacing();
  // Set after the pacing is assigned, since that assignment replaces the whole struct and would
  // undo it.
  options.pacing.navigation_timeout = 30s;
  const JobOutcome outcome =
      run_directory_scan({directory.url("/list"), 50, "web agencies", false}, stop, database, callbacks, options);

  EXPECT_EQ(outcome.end, JobEnd::finished) << outcome.message;
  // Not has no using declaration above; it is found through the testing namespace of its argument.
  EXPECT_THAT(rows, Not(IsEmpty()));
  EXPECT_TRUE(proxy_carried(directory.url("/robots.txt")));
  EXPECT_TRUE(proxy_carried(directory.url("/list")));
  EXPECT_THAT(bypasses.paths(), IsEmpty());
}

TEST_F(JobsThroughProxy, AMapSearchOpensTheSearchAndTheListingThroughTheProxy) {
  test::FixtureMapService service;
  const MapSearch search = search_fresh_bakery(service);

  ASSERT_EQ(search.leads.size(), 1u);
  EXPECT_EQ(search.leads[0].name, "Fresh Bakery");
  const auto requests = proxy.requests();
  // Matches by prefix, so whatever the job appends to the search path does not matter here.
  EXPECT_THAT(requests, Contains(StartsWith("GET " + service.origin() + "/maps/search/")));
  EXPECT_THAT(requests, Contains(StartsWith("GET " + service.origin() + "/maps/place/Fresh/")));
}

// The login is written into the proxy's address, as the standard variables carry it.
TEST_F(JobsThroughProxy, AMapSearchGoesThroughAProxyThatAsksForALogin) {
  // The password holds an "@", which also ends the login part of an address. It must be written as
  // %40 in the variable, and the run succeeds only if the job decodes it again.
  test::ForwardProxy guarded("scout:p@ss");
  const std::string address = guarded.address();
  environment.set("http_proxy", "http://scout:p%40ss@" + address.substr(std::string("http://").size()));
  test::FixtureMapService service;
  const MapSearch search = search_fresh_bakery(service);

  EXPECT_EQ(search.outcome.end, JobEnd::finished) << search.outcome.message;
  ASSERT_EQ(search.leads.size(), 1u);
  EXPECT_EQ(search.leads[0].name, "Fresh Bakery");
  // Shows that the login was really asked for. The count is a lower bound because the browser may
  // be challenged more than once.
  EXPECT_GE(guarded.challenges(), 1);
  EXPECT_THAT(guarded.requests(), Contains(StartsWith("GET " + service.origin() + "/maps/place/Fresh/")));
}

}  // namespace
}  // namespace ft
