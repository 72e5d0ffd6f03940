/*
 * Runs run_website_scan against loopback web servers and a real SQLite file, and checks the rows,
 * progress, log lines and stored scans it yields. The job takes a list of websites, a stop flag, a
 * database, callbacks, a scan function and a number of websites to scan at once. The first tests
 * scan one at a time; the parallel ones use servers that hold their answers back or count
 * overlapping requests, so that the overlap itself can be checked. The last test covers how
 * findings become a row.
 */
#include "jobs/website_scan_job.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "store/sqlite_database.h"
#include "support/loopback_server.h"
#include "support/temp_folder.h"
#include "web/site_scan.h"

namespace ft {
namespace {

using test::LoopbackServer;
using ::testing::ElementsAre;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// enrich_website with time-outs short enough for a failing loopback site.
ContactFindings quick_scan(std::string_view website, std::function<bool()> stopped) {
  HttpSettings settings;
  settings.connect_timeout = 2s;
  settings.read_timeout = 1s;
  return enrich_website(website, std::move(stopped), settings);
}

// Everything the job reported, in order.
struct Reports {
  std::vector<ScanRow> rows;
  std::vector<int> progress;
  std::vector<std::string> statuses;

  // The lambdas keep a pointer to this object, so it has to stay in place until the run is over.
  // They append without a lock, which means that the parallel tests rely on the job to make its
  // calls one at a time.
  JobCallbacks<ScanRow> callbacks() {
    JobCallbacks<ScanRow> callbacks;
    callbacks.result = [this](const ScanRow& row) { rows.push_back(row); };
    callbacks.progress = [this](int value) { progress.push_back(value); };
    callbacks.log = [this](const std::string& text) { statuses.push_back(text); };
    return callbacks;
  }
};

std::vector<std::string> stored_websites(const Database& database) {
  std::vector<std::string> websites;
  // The expectations below depend on get_scans giving the newest row first.
  for (const Record& row : database.get_scans()) websites.push_back(row.text("website"));
  return websites;
}

class WebsiteScanJob : public ::testing::Test {
 protected:
  void SetUp() override {
    // The e-mail is on the home page and the phone on the contact page, so a row with both shows
    // that the link was followed.
    site.page("/", "<p>hello@one.test</p><a href='/contact'>Contact</a>");
    site.page("/contact", "<p>+44 20 7946 0000</p>");
    site.start();
  }

  test::TempFolder folder;
  // Declared after folder, so the database is destroyed before the folder that holds its file.
  SqliteDatabase database{folder / "data" / "leads.db"};
  LoopbackServer site;
  StopFlag stop;
  Reports reports;
};

TEST_F(WebsiteScanJob, ScansSavesAndReportsEveryWebsite) {
  // The three websites cover a scan that succeeds, a connection that is refused and a text that is
  // no address. All three still give a row, a progress step and a stored scan.
  const std::string refused = "http://127.0.0.1:" + std::to_string(test::closed_loopback_port()) + "/";
  const std::vector<std::string> websites = {site.url("/"), refused, "not a website"};
  const JobOutcome outcome = run_website_scan(websites, stop, database, reports.callbacks(), quick_scan);

  EXPECT_EQ(outcome.message, "Website scan completed: 3/3.");
  EXPECT_EQ(outcome.unsaved, 0u);
  // The percentage is cut, not rounded: 2 of 3 gives 66.
  EXPECT_THAT(reports.progress, ElementsAre(33, 66, 100));
  EXPECT_THAT(reports.statuses,
              ElementsAre("Scanning 1/3: " + site.url("/"), "Scanning 2/3: " + refused, "Scanning 3/3: not a website"));
  ASSERT_EQ(reports.rows.size(), 3u);
  EXPECT_EQ(reports.rows[0], (ScanRow{site.url("/"), "hello@one.test", "+44 20 7946 0000", "", site.url("/contact"),
                                      "Contacts found (2 pages scanned)"}));
  EXPECT_EQ(reports.rows[1].website, refused);
  EXPECT_THAT(reports.rows[1].status, StartsWith("Failed: "));
  EXPECT_EQ(reports.rows[2], (ScanRow{"not a website", "", "", "", "", "Invalid website"}));
  EXPECT_THAT(stored_websites(database), ElementsAre("not a website", refused, site.url("/")));
}

TEST_F(WebsiteScanJob, ScanningAgainKeepsOneStoredRowPerWebsite) {
  const std::vector<std::string> websites = {site.url("/"), "not a website"};
  run_website_scan(websites, stop, database, reports.callbacks(), quick_scan);
  // After the first run "not a website" is the newest row. Scanning the site again brings it back
  // to the front, so its stored row is renewed and no second one is added.
  run_website_scan({site.url("/")}, stop, database, reports.callbacks(), quick_scan);
  EXPECT_THAT(stored_websites(database), ElementsAre(site.url("/"), "not a website"));
}

TEST_F(WebsiteScanJob, AStopBeforeTheStartScansNothing) {
  // No log line, request or row may come after this, yet the message still gives both counts, as
  // 0/2.
  stop.set();
  EXPECT_EQ(run_website_scan({site.url("/"), site.url("/")}, stop, database, reports.callbacks(), quick_scan).message,
            "Website scan stopped after 0/2. Website scan completed: 0/2.");
  EXPECT_TRUE(reports.rows.empty());
  EXPECT_EQ(site.request_count(), 0u);
  EXPECT_TRUE(stored_websites(database).empty());
}

TEST_F(WebsiteScanJob, AStopLetsTheWebsiteInHandFinishAsStoppedAndSavesIt) {
  const std::vector<std::string> websites = {"first (invalid)", site.url("/"), "third (invalid)"};
  JobCallbacks<ScanRow> callbacks = reports.callbacks();
  // The log call comes before the website is scanned, so the flag is already set when the scan of
  // site 2 asks for it. The scan ends with no page read, which is why the status is "Stopped"
  // without a page count. The row is still reported and saved, and the third website is never
  // logged.
  callbacks.log = [&](const std::string& text) {
    reports.statuses.push_back(text);
    if (text.starts_with("Scanning 2/3")) stop.set();  // as if pressed while site 2 is fetched
  };
  EXPECT_EQ(run_website_scan(websites, stop, database, callbacks, quick_scan).message,
            "Website scan stopped after 2/3. Website scan completed: 2/3.");
  ASSERT_EQ(reports.rows.size(), 2u);
  EXPECT_EQ(reports.rows[1], (ScanRow{site.url("/"), "", "", "", "", "Stopped"}));
  EXPECT_THAT(reports.progress, ElementsAre(33, 66));
  EXPECT_THAT(stored_websites(database), ElementsAre(site.url("/"), "first (invalid)"));
}

TEST_F(WebsiteScanJob, AStopDuringTheLastWebsiteStillCountsEveryWebsite) {
  JobCallbacks<ScanRow> callbacks = reports.callbacks();
  callbacks.log = [&](const std::string& text) {
    if (text.starts_with("Scanning 2/2")) stop.set();
  };
  // The message speaks of a stop although no website was left out, because the flag was set before
  // the run ended.
  EXPECT_EQ(run_website_scan({"first (invalid)", site.url("/")}, stop, database, callbacks, quick_scan).message,
            "Website scan stopped after 2/2. Website scan completed: 2/2.");
}

TEST_F(WebsiteScanJob, ProgressTruncatesTheFractionOfTheList) {
  std::vector<std::string> websites;
  for (int i = 0; i < 100; ++i) websites.push_back("invalid website " + std::to_string(i));
  // The default scan function will do here, as these names are not valid addresses and need no
  // server.
  run_website_scan(websites, stop, database, reports.callbacks());
  ASSERT_EQ(reports.progress.size(), 100u);
  // Index 28 is the 29th website. In floating point 29 / 100 * 100 comes out just below 29, so
  // cutting it gives 28; whole-number arithmetic would give 29 and fail here.
  EXPECT_EQ(reports.progress[28], 28) << "29 / 100 * 100 truncates to 28";
  EXPECT_EQ(reports.progress[56], 56) << "57 / 100 * 100 truncates to 56";
  EXPECT_EQ(reports.progress[99], 100);
}

TEST_F(WebsiteScanJob, AScanThatFailsGivesAFailedRowCutTo160CharactersAndTheRunGoesOn) {
  // The text has 326 characters. The limit of 160 applies to the reason alone, so the whole status
  // has 168 with "Failed: " in front.
  const std::string reason = "unexpected page structure " + std::string(300, 'x');
  auto failing_first = [&](std::string_view website, std::function<bool()> stopped) {
    // An exception from the scan function must not end the run: it becomes the status of this row,
    // which is saved like the others.
    if (website == "broken.test") throw std::runtime_error(reason);
    return quick_scan(website, std::move(stopped));
  };
  const JobOutcome outcome =
      run_website_scan({"broken.test", site.url("/")}, stop, database, reports.callbacks(), failing_first);
  EXPECT_EQ(outcome.message, "Website scan completed: 2/2.");
  ASSERT_EQ(reports.rows.size(), 2u);
  EXPECT_EQ(reports.rows[0], (ScanRow{"broken.test", "", "", "", "", "Failed: " + reason.substr(0, 160)}));
  EXPECT_EQ(reports.rows[1].status, "Contacts found (2 pages scanned)");
  EXPECT_THAT(stored_websites(database), ElementsAre(site.url("/"), "broken.test"));
}

TEST_F(WebsiteScanJob, AWebsiteThatNeverFinishesAnsweringFailsAndTheRunGoesOn) {
  test::RawResponder dripping = test::dripping_body("text/html", "<p>");
  auto scan_with_short_deadline = [](std::string_view website, std::function<bool()> stopped) {
    HttpSettings settings;
    settings.connect_timeout = 2s;
    settings.read_timeout = 1s;
    // The read time-out limits a single wait for data, so it may never strike while bytes keep
    // trickling in. This deadline covers the whole attempt and is what ends it.
    settings.attempt_deadline = 2s;
    return enrich_website(website, std::move(stopped), settings);
  };
  const JobOutcome outcome = run_website_scan({dripping.url("/home"), site.url("/")}, stop, database,
                                              reports.callbacks(), scan_with_short_deadline);
  EXPECT_EQ(outcome.message, "Website scan completed: 2/2.");
  ASSERT_EQ(reports.rows.size(), 2u);
  EXPECT_THAT(reports.rows[0].status, StartsWith("Failed: Read timed out: the answer from " + dripping.url("/home")));
  EXPECT_EQ(reports.rows[1].status, "Contacts found (2 pages scanned)");
}

TEST_F(WebsiteScanJob, ARowThatCannotBeSavedIsReportedWithTheReasonAndCounted) {
  const std::string reason(200, 'r');
  // A second connection to the same file adds a trigger that refuses one particular website. The
  // trigger is stored in the database, so it also acts on the job's own connection after this one
  // is closed. It needs the website_scans table, which exists because the fixture has already
  // opened the database.
  sqlite3* connection = nullptr;
  ASSERT_EQ(sqlite3_open((folder / "data" / "leads.db").c_str(), &connection), SQLITE_OK);
  const std::string refuse_inserts =
      "CREATE TRIGGER refuse BEFORE INSERT ON website_scans WHEN NEW.website = 'not a website' BEGIN SELECT "
      "RAISE(ABORT, '" +
      reason + "'); END;";
  ASSERT_EQ(sqlite3_exec(connection, refuse_inserts.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(connection);

  const JobOutcome outcome =
      run_website_scan({"not a website", "also not a website"}, stop, database, reports.callbacks());
  EXPECT_EQ(outcome.message, "Website scan completed: 2/2.");
  // A row that could not be saved still counts as scanned in the message; the loss shows only here
  // and in the status of the row.
  EXPECT_EQ(outcome.unsaved, 1u);
  ASSERT_EQ(reports.rows.size(), 2u);
  EXPECT_EQ(reports.rows[0].website, "not a website");
  EXPECT_THAT(reports.rows[0].status, StartsWith("Could not save result: "));
  // The error text is cut to 140 characters, shorter than the 200 of the reason, so the length is
  // exact whatever SQLite puts around it.
  EXPECT_EQ(reports.rows[0].status.size(), std::string("Could not save result: ").size() + 140);
  EXPECT_EQ(reports.rows[1].status, "Invalid website");
  EXPECT_THAT(stored_websites(database), ElementsAre("also not a website"));
}

// Websites, each its own loopback server, whose home pages answer only once `group_size` of them
// are being fetched at the same time: a run that scans fewer at once would wait for nothing but
// the generous deadline. Each home page links to a contact page that answers at once.
class WebsitesAnsweringInGroups {
 public:
  WebsitesAnsweringInGroups(int count, int group_size) : group_size_(group_size) {
    for (int i = 0; i < count; ++i) {
      // The server lives behind a unique_ptr, so this reference, which the handler keeps, stays
      // valid when the vector grows. The handler also keeps this, so the object must not be moved
      // or copied.
      auto& site = *sites_.emplace_back(std::make_unique<LoopbackServer>());
      const std::string email = "desk@site" + std::to_string(i) + ".test";
      site.server().Get("/", [this, &site, email](const httplib::Request&, httplib::Response& response) {
        wait_for_group(site);
        response.set_content("<p>" + email + "</p><a href='/contact'>Contact</a>", "text/html");
      });
      // Starting from 100 keeps the number at three digits, so each site has a phone of the same
      // length: site 0 gets 0100, site 7 gets 0107.
      site.page("/contact", "<p>+44 20 7946 0" + std::to_string(100 + i) + "</p>");
      site.start();
      websites_.push_back(site.url("/"));
    }
  }

  const std::vector<std::string>& websites() const { return websites_; }
  int most_home_pages_at_once() const {
    std::lock_guard lock(mutex_);
    return most_at_once_;
  }
  // Every site was scanned once: its home page asked for once, and first.
  bool each_site_was_scanned_once() const {
    for (const auto& site : sites_) {
      const auto paths = site->paths();
      // The list of paths also holds the contact page, so only the requests for "/" are counted.
      if (paths.empty() || paths.front() != "/" || std::count(paths.begin(), paths.end(), "/") != 1) return false;
    }
    return true;
  }

 private:
  // Holds a home page back until group_size_ of them are waiting. With a size of 4, the first
  // three sleep, the fourth raises groups_formed_ from 0 to 1, sets waiting_ back to 0 and wakes
  // them all.
  void wait_for_group(const LoopbackServer& site) {
    std::unique_lock lock(mutex_);
    // Remembers which group this request belongs to. Sleepers cannot go by waiting_, since it is
    // already 0 again, or counting the next group, by the time they wake.
    const int group = groups_formed_;
    // Updated before the group is closed, so a full group is counted whole. The value cannot pass
    // group_size_, because waiting_ starts again from 0 there.
    most_at_once_ = std::max(most_at_once_, ++waiting_);
    if (waiting_ == group_size_) {
      ++groups_formed_;
      waiting_ = 0;
      formed_.notify_all();
      return;
    }
    // The lock is released while sleeping, which lets the next requests in. The condition is
    // tested again after each wake-up, so a spurious one does not let a page out early.
    formed_.wait_for(lock, 30s, [&] { return groups_formed_ != group || site.stopping(); });
  }

  int group_size_;
  std::vector<std::unique_ptr<LoopbackServer>> sites_;
  std::vector<std::string> websites_;
  // Mutable so that the const getter can lock it; the handlers run on server threads while the
  // test reads the result.
  mutable std::mutex mutex_;
  std::condition_variable formed_;
  int waiting_ = 0;
  int groups_formed_ = 0;
  int most_at_once_ = 0;
};

TEST(ParallelWebsiteScan, ScansUpToTheGivenNumberOfWebsitesAtOnce) {
  test::TempFolder folder;
  const SqliteDatabase database{folder / "leads.db"};
  // Eight sites make two full groups of four. A count that is no multiple of the group size would
  // leave the last pages waiting for their deadline.
  WebsitesAnsweringInGroups sites(8, 4);
  StopFlag stop;
  Reports reports;
  const JobOutcome outcome = run_website_scan(sites.websites(), stop, database, reports.callbacks(), quick_scan, 4);

  EXPECT_EQ(outcome.message, "Website scan completed: 8/8.");
  EXPECT_EQ(outcome.unsaved, 0u);
  EXPECT_EQ(sites.most_home_pages_at_once(), 4);
  EXPECT_TRUE(sites.each_site_was_scanned_once());
  std::vector<std::string> expected_statuses;
  for (std::size_t i = 0; i < 8; ++i) {
    expected_statuses.push_back("Scanning " + std::to_string(i + 1) + "/8: " + sites.websites()[i]);
  }
  EXPECT_EQ(reports.statuses, expected_statuses) << "websites are taken in list order";
  // Steps of 12.5 cut to whole numbers. They rise in order even though the websites finish in any
  // order, so progress follows the number finished and not the place in the list.
  EXPECT_THAT(reports.progress, ElementsAre(12, 25, 37, 50, 62, 75, 87, 100));

  // Every website's row, in whatever order they finished, each as a scan one at a time gives it.
  ASSERT_EQ(reports.rows.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    const auto row = std::find_if(reports.rows.begin(), reports.rows.end(),
                                  [&](const ScanRow& r) { return r.website == sites.websites()[i]; });
    ASSERT_NE(row, reports.rows.end()) << sites.websites()[i];
    EXPECT_EQ(row->email, "desk@site" + std::to_string(i) + ".test");
    EXPECT_EQ(row->phone, "+44 20 7946 0" + std::to_string(100 + i));
    EXPECT_EQ(row->status, "Contacts found (2 pages scanned)");
  }
  // Stored in the order reported: the newest stored row is the last one reported.
  std::vector<std::string> reported;
  for (const auto& row : reports.rows) reported.insert(reported.begin(), row.website);
  EXPECT_EQ(stored_websites(database), reported);
}

TEST(ParallelWebsiteScan, AStopLetsTheWebsitesInHandFinishAndStartsNoOther) {
  test::TempFolder folder;
  const SqliteDatabase database{folder / "leads.db"};
  std::vector<std::string> websites;
  for (int i = 1; i <= 6; ++i) websites.push_back("invalid website " + std::to_string(i));
  StopFlag stop;
  Reports reports;
  JobCallbacks<ScanRow> callbacks = reports.callbacks();
  callbacks.log = [&](const std::string& text) {
    reports.statuses.push_back(text);
    // Set from inside the log call of the second website. The exact counts below hold only if no
    // worker takes a third website between that call and the moment the flag is seen, even though
    // three are allowed at once.
    if (text.starts_with("Scanning 2/6")) stop.set();
  };
  EXPECT_EQ(run_website_scan(websites, stop, database, callbacks, quick_scan, 3).message,
            "Website scan stopped after 2/6. Website scan completed: 2/6.");
  EXPECT_EQ(reports.statuses.size(), 2u);
  EXPECT_EQ(reports.rows.size(), 2u);
  EXPECT_THAT(reports.progress, ElementsAre(16, 33));
  // Only the number is checked, because the two websites may finish in either order.
  EXPECT_EQ(stored_websites(database).size(), 2u);
}

TEST(ParallelWebsiteScan, AFailingReportEndsTheRunOnTheCallingThread) {
  test::TempFolder folder;
  const SqliteDatabase database{folder / "leads.db"};
  std::vector<std::string> websites(40, "invalid website");
  StopFlag stop;
  int reported = 0;
  JobCallbacks<ScanRow> callbacks;
  callbacks.result = [&](const ScanRow&) {
    // Throws from the second report. An exception that left a worker thread would end the whole
    // process through std::terminate, so the job has to catch it and turn it into a failed
    // outcome, with the same message passed to done.
    if (++reported == 2) throw std::runtime_error("the output is closed");
  };
  std::string final_message;
  callbacks.done = [&](const std::string& message) { final_message = message; };
  const JobOutcome outcome = run_website_scan(websites, stop, database, callbacks, quick_scan, 4);
  EXPECT_EQ(outcome.end, JobEnd::failed);
  EXPECT_EQ(outcome.message, "Website scan failed: the output is closed");
  EXPECT_EQ(final_message, outcome.message);
  EXPECT_LT(reported, 40) << "no website is started once a report has failed";
}

// A loopback host that answers the address of each website with a page of its own after a short
// pause, and every other path (the scanner's guesses at contact pages) with a quick 404; it
// records how many requests it had in hand at once.
class HostCountingConcurrency {
 public:
  HostCountingConcurrency() {
    server_.server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      // True for one path segment that begins with a digit: "/7" passes, "/contact" has no digit
      // at position 1, and "/7/contact" has a second slash.
      const bool website =
          request.path.find_first_of("/", 1) == std::string::npos && request.path.find_first_of("0123456789") == 1;
      {
        // The lock covers only the counting and is released before hold(). Were it kept during the
        // pause, a second request could not be counted and most_at_once_ would stay at 1 however
        // many overlapped.
        std::lock_guard lock(mutex_);
        most_at_once_ = std::max(most_at_once_, ++in_hand_);
        if (website) arrivals_.push_back(request.path);
      }
      // Wakes a handler of another host that waits in hold() for this host to be asked.
      arrived_.notify_all();
      if (website) hold(request.path);
      {
        // Counted out before the answer is sent. A scanner that asks for one page after another
        // sends its next request only after that, so its requests are never counted as two at
        // once.
        std::lock_guard lock(mutex_);
        --in_hand_;
      }
      if (!website) {
        response.status = 404;
        return;
      }
      std::string page = "<p>desk";
      page.append(request.path, 1).append("@one.test</p>");
      response.set_content(page, "text/html");
    });
    server_.start();
  }

  std::string url(const std::string& path) const { return server_.url(path); }
  int most_at_once() const {
    std::lock_guard lock(mutex_);
    return most_at_once_;
  }
  // The websites' own addresses asked for, in order.
  std::vector<std::string> arrivals() const {
    std::lock_guard lock(mutex_);
    return arrivals_;
  }
  // Requests for `path` are answered only once `other` has had a request, or after 10 s.
  void hold_until_asked(const std::string& path, const HostCountingConcurrency* other) {
    // These two fields are set without a lock, so this has to be called before the run starts, and
    // the other host has to live as long as requests may come in.
    held_path_ = path;
    other_ = other;
  }

 private:
  void hold(const std::string& path) {
    if (other_ == nullptr || path != held_path_) {
      // The pause keeps a request in hand long enough for an overlapping one to be noticed.
      std::this_thread::sleep_for(10ms);
      return;
    }
    // Uses the mutex and condition variable of the other host, because it is that host's arrivals_
    // which is read and its handlers that notify. A request that came before the wait began is
    // seen too, since the condition is tested first.
    std::unique_lock lock(other_->mutex_);
    other_->arrived_.wait_for(lock, 10s, [&] { return !other_->arrivals_.empty() || server_.stopping(); });
  }

  LoopbackServer server_;
  mutable std::mutex mutex_;
  // Mutable because it is waited on through a pointer to a const host.
  mutable std::condition_variable arrived_;
  int in_hand_ = 0;
  int most_at_once_ = 0;
  std::vector<std::string> arrivals_;
  std::string held_path_;
  const HostCountingConcurrency* other_ = nullptr;
};

TEST(ParallelWebsiteScan, NeverScansTwoAddressesOfOneHostAtOnce) {
  test::TempFolder folder;
  const SqliteDatabase database{folder / "leads.db"};
  HostCountingConcurrency host;
  std::vector<std::string> websites;
  // Puts a slash before the number, so 7 becomes "/7", the form the host takes for a website.
  for (int i = 0; i < 50; ++i) websites.push_back(host.url(std::to_string(i).insert(0, 1, '/')));
  StopFlag stop;
  Reports reports;
  const JobOutcome outcome = run_website_scan(websites, stop, database, reports.callbacks(), quick_scan, 32);

  EXPECT_EQ(outcome.message, "Website scan completed: 50/50.");
  // With 32 workers and one host, just one request may be in hand at a time, and that includes the
  // guesses at contact pages.
  EXPECT_EQ(host.most_at_once(), 1);
  ASSERT_EQ(reports.rows.size(), 50u);
  for (std::size_t i = 0; i < 50; ++i) {
    EXPECT_EQ(reports.statuses[i], "Scanning " + std::to_string(i + 1) + "/50: " + websites[i]);
    // Rows can be compared by index here: one address at a time means that they finish in list
    // order.
    EXPECT_EQ(reports.rows[i].website, websites[i]);
    EXPECT_EQ(reports.rows[i].email, "desk" + std::to_string(i) + "@one.test");
  }
}

// While the first address of a host is in hand, a free worker goes on to another host's address
// instead of waiting for the busy one.
TEST(ParallelWebsiteScan, AWorkerTakesAnotherHostsAddressWhileOneHostIsBusy) {
  test::TempFolder folder;
  const SqliteDatabase database{folder / "leads.db"};
  HostCountingConcurrency busy, other;
  // The page "/1" is answered only after the other host has been asked, so a worker that waited
  // for the busy host would show up in the order of the statuses.
  busy.hold_until_asked("/1", &other);
  const std::vector<std::string> websites = {busy.url("/1"), busy.url("/2"), busy.url("/3"), other.url("/4")};
  StopFlag stop;
  Reports reports;
  const JobOutcome outcome = run_website_scan(websites, stop, database, reports.callbacks(), quick_scan, 2);

  EXPECT_EQ(outcome.message, "Website scan completed: 4/4.");
  EXPECT_EQ(busy.most_at_once(), 1);
  EXPECT_EQ(busy.arrivals(), (std::vector<std::string>{"/1", "/2", "/3"}));
  EXPECT_EQ(other.arrivals(), std::vector<std::string>{"/4"});
  // The number tells the order of starting, not the place in the list: the fourth address is
  // "2/4". The two that were passed over keep their order and follow once their host is free.
  EXPECT_THAT(reports.statuses, ElementsAre("Scanning 1/4: " + websites[0], "Scanning 2/4: " + websites[3],
                                            "Scanning 3/4: " + websites[1], "Scanning 4/4: " + websites[2]));
  EXPECT_EQ(reports.rows.size(), 4u);
}

struct RowCase {
  ContactFindings findings;
  std::string status;
};

TEST(ScanRowFromFindings, AddsThePageCountToTheStatus) {
  // The last number in the findings is the count of pages. At 0 nothing is added, and an empty
  // status then becomes "No contacts found". With 2 pages the empty status stays empty and gets
  // only the addition, which leaves a leading space.
  const std::vector<RowCase> cases = {
      {{"", "", "", "", "", "Contacts found", 1}, "Contacts found (1 page scanned)"},
      {{"", "", "", "", "", "No contacts found", 9}, "No contacts found (9 pages scanned)"},
      {{"", "", "", "", "", "Failed: timed out", 0}, "Failed: timed out"},
      {{"", "", "", "", "", "Stopped", 0}, "Stopped"},
      {{"", "", "", "", "", "", 0}, "No contacts found"},
      {{"", "", "", "", "", "", 2}, " (2 pages scanned)"},
  };
  for (const auto& row_case : cases) {
    EXPECT_EQ(scan_row_from_findings("shop.test", row_case.findings).status, row_case.status);
  }
  // The findings hold the phone number twice and the row once; the page count has no field of its
  // own and survives only in the status.
  ContactFindings findings{
      "a@shop.test", "+1 555 0100", "+1 555 0100", "https://x.com/shop", "https://shop.test/c", "Contacts found", 3};
  EXPECT_EQ(scan_row_from_findings("shop.test", findings),
            (ScanRow{"shop.test", "a@shop.test", "+1 555 0100", "https://x.com/shop", "https://shop.test/c",
                     "Contacts found (3 pages scanned)"}));
}

}  // namespace
}  // namespace ft
