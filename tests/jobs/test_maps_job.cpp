/*
 * Runs the whole maps job against a local map service, a real headless browser and a SQLite file,
 * and checks what it reports, stores and returns. Reports turns the job's callbacks into one
 * ordered trail, so a test can compare the order of log lines, leads, phase and final message.
 * Several tests wrap one of those callbacks to act in the middle of a run: lock the database, set
 * a stop flag or kill the browser. The wrapper passes the call on first, so the trail stays
 * complete.
 */
#include "jobs/maps_job.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "maps/fixture_map_service.h"
#include "store/sqlite_database.h"
#include "support/child_processes.h"
#include "support/loopback_server.h"
#include "support/temp_folder.h"

namespace ft {
namespace {

using Lines = std::vector<std::string>;

// Points the scraper at the given origin in place of its default one and keeps the waits to a
// fraction of a second, so that runs with a real browser stay short.
GoogleMapsScraper::Options test_speed(const std::string& origin) {
  GoogleMapsScraper::Options options;
  options.origin = origin;
  options.headless = true;
  options.pacing = {std::chrono::milliseconds(0), std::chrono::milliseconds(20), std::chrono::milliseconds(20),
                    std::chrono::milliseconds(100), 0.03};
  return options;
}

// Everything the job reported, in one ordered trail.
struct Reports {
  // The prefix of a line names the callback it came from, which lets a test check the order across
  // callbacks and not just within one.
  Lines trail;
  std::vector<Lead> leads;

  // The callbacks hold a pointer to this object, so it must stay in place and outlive the run they
  // are given to.
  JobCallbacks<ReportedLead> callbacks() {
    JobCallbacks<ReportedLead> callbacks;
    callbacks.log = [this](const std::string& line) { trail.push_back("log: " + line); };
    callbacks.result = [this](const ReportedLead& reported) {
      leads.push_back(reported.lead);
      // The status is added only when there is one: "lead: Fresh Bakery" for a saved lead, "lead:
      // Second Shop [Could not save result: ...]" for a refused one.
      trail.push_back("lead: " + reported.lead.name + (reported.status.empty() ? "" : " [" + reported.status + "]"));
    };
    callbacks.phase = [this](const std::string& phase) { trail.push_back("phase: " + phase); };
    callbacks.done = [this](const std::string& message) { trail.push_back("done: " + message); };
    return callbacks;
  }
};

TEST(MapsJobMessage, CountsAndStopPrefixes) {
  struct Case {
    int saved;
    bool collection_stopped, extraction_stopped;
    const char* message;
  };
  // When both flags are set only the extraction prefix appears, as the row with 3 saved leads
  // shows.
  const Case cases[] = {
      {0, false, false, "Extraction completed. Saved 0 new leads."},
      {1, false, false, "Extraction completed. Saved 1 new lead."},
      {2, true, false,
       "Collection stopped early; all collected listings were processed. Extraction completed. Saved 2 new leads."},
      {1, false, true, "Detail extraction stopped early. Extraction completed. Saved 1 new lead."},
      {3, true, true, "Detail extraction stopped early. Extraction completed. Saved 3 new leads."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(maps_job_completed_message(c.saved, c.collection_stopped, c.extraction_stopped), c.message);
  }
  // The fourth argument is the number of queries; the calls above leave it out and get no "over
  // ..." part.
  EXPECT_EQ(maps_job_completed_message(4, false, false, 3), "Extraction completed. Saved 4 new leads over 3 queries.");
  EXPECT_EQ(maps_job_completed_message(1, true, false, 1),
            "Collection stopped early; all collected listings were processed. Extraction completed. Saved 1 new lead "
            "over 1 query.");
  // With nothing saved the reason stands alone, without a count or an added full stop.
  EXPECT_EQ(maps_job_failed_message("net::ERR_CONNECTION_REFUSED at http://127.0.0.1:9/", 0),
            "Extraction failed: net::ERR_CONNECTION_REFUSED at http://127.0.0.1:9/");
  // This reason has no full stop of its own, so one is put in before the count. The next reason
  // already ends with one and must not get a second.
  EXPECT_EQ(maps_job_failed_message("Page.navigate: Chromium closed the DevTools connection", 2),
            "Extraction failed: Page.navigate: Chromium closed the DevTools connection. Saved 2 new leads.");
  EXPECT_EQ(maps_job_failed_message("The browser exited.", 1),
            "Extraction failed: The browser exited. Saved 1 new lead.");
}

// The stored lead and the listing differ in name and share the phone, so the skip can only come
// from the phone. The known listing comes first in the results, which also shows that a duplicate
// does not end the run.
TEST(MapsJob, StoresNewLeadsSkipsKnownOnesAndEndsWithTheCompletedMessage) {
  test::TempFolder folder;
  const SqliteDatabase store(folder / "leads.db");
  test::FixtureMapService service;
  service.search_results({{"/maps/place/Known/@1.5,2.5", "/maps/place/Fresh/@3.5,4.5"}});
  service.place("Known", test::listing_page("Known Bakery", "", "+1 555 0101"));
  service.place("Fresh", test::listing_page("Fresh Bakery", "", "+1 555 0202"));
  service.serve_places();
  // Stored by an earlier run: the same phone makes it a duplicate.
  Lead earlier;
  earlier.name = "Known Bakery (old name)";
  earlier.phone = "+1 555 0101";
  ASSERT_TRUE(store.save_lead(earlier));

  Reports reports;
  StopFlag collection_stop, extraction_stop;
  run_maps_job(store, {"bakery", "Leeds", 5, false}, collection_stop, extraction_stop, reports.callbacks(),
               test_speed(service.origin()));

  // A duplicate gets a log line but no result callback, so the only lead reported is the new one.
  ASSERT_EQ(reports.leads.size(), 1u);
  EXPECT_EQ(reports.leads[0].name, "Fresh Bakery");
  EXPECT_EQ(store.get_leads().size(), 2u);
  EXPECT_EQ(reports.trail.back(), "done: Extraction completed. Saved 1 new lead.");
  // Only the last eight lines are compared; those before them come from opening the search and
  // collecting the listings.
  const Lines tail(reports.trail.end() - 8, reports.trail.end());
  EXPECT_EQ(tail, (Lines{"log: Extracting 1/2", "log: Duplicate skipped: Known Bakery", "log: Extracting 2/2",
                         "lead: Fresh Bakery", "log: Saved: Fresh Bakery",
                         "log: Run finished. Saved: 1. Duplicates skipped: 1.", "phase: finished",
                         "done: Extraction completed. Saved 1 new lead."}));
}

// Another program takes the store's write lock once the first lead is saved, so the store
// refuses the second when its wait for the lock runs out.
TEST(MapsJob, ALeadTheStoreRefusesIsReportedWithTheRefusalAndCounted) {
  test::TempFolder folder;
  const SqliteDatabase store(folder / "leads.db");
  test::FixtureMapService service;
  service.search_results({{"/maps/place/First/@1.5,2.5", "/maps/place/Second/@3.5,4.5"}});
  service.place("First", test::listing_page("First Shop", "", "+1 555 0101"));
  service.place("Second", test::listing_page("Second Shop", "", "+1 555 0202"));
  service.serve_places();
  sqlite3* other_program = nullptr;
  ASSERT_EQ(sqlite3_open((folder / "leads.db").c_str(), &other_program), SQLITE_OK);

  Reports reports;
  JobCallbacks<ReportedLead> callbacks = reports.callbacks();
  // Keeps the original callback, because the next statement replaces it and the trail still needs
  // the line.
  const auto log = callbacks.log;
  callbacks.log = [&](const std::string& line) {
    log(line);
    // The job logs this line after the first lead is in the store, so the lock taken here can only
    // hit the second one.
    if (line == "Saved: First Shop") {
      // ASSERT_EQ returns from the function it stands in, so a failure here leaves the lambda and
      // not the test; it also needs the lambda to return void.
      ASSERT_EQ(sqlite3_exec(other_program, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
  };
  StopFlag collection_stop, extraction_stop;
  const JobOutcome outcome = run_maps_job(store, {"shop", "Bath", 5, false}, collection_stop, extraction_stop,
                                          callbacks, test_speed(service.origin()));
  // Ends the lock before the store is read again below.
  sqlite3_exec(other_program, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other_program);

  // A refused lead does not fail the run: it still ends as finished, counts in unsaved, and stays
  // out of the number in the message.
  EXPECT_EQ(outcome.end, JobEnd::finished);
  EXPECT_EQ(outcome.unsaved, 1u);
  EXPECT_EQ(outcome.message, "Extraction completed. Saved 1 new lead.");
  // rfind with position 0 matches only at the start of the line, so this finds the result line and
  // not a log line that mentions the same shop.
  const auto refused = std::find_if(reports.trail.begin(), reports.trail.end(),
                                    [](const std::string& line) { return line.rfind("lead: Second Shop", 0) == 0; });
  ASSERT_NE(refused, reports.trail.end()) << ::testing::PrintToString(reports.trail);
  EXPECT_THAT(*refused, ::testing::StartsWith("lead: Second Shop [Could not save result: "));
  EXPECT_THAT(*refused, ::testing::HasSubstr("database is locked"));
  // The refusal is logged directly after the lead is reported, and the summary follows because
  // this was the last listing.
  EXPECT_THAT(*(refused + 1), ::testing::StartsWith("log: Not saved: Second Shop. Could not save result: "));
  EXPECT_EQ(*(refused + 2), "log: Run finished. Saved: 1. Duplicates skipped: 0.");
  // A refusal by the store must not also be logged as a listing that failed.
  EXPECT_EQ(std::count_if(reports.trail.begin(), reports.trail.end(),
                          [](const std::string& line) { return line.rfind("log: Failed", 0) == 0; }),
            0);
  ASSERT_EQ(store.get_leads().size(), 1u);
  EXPECT_EQ(store.get_leads()[0].text("name"), "First Shop");
}

TEST(MapsJob, ThreeQueriesSaveEachLeadWithItsOwnQueryAndSkipTheOneTheyShare) {
  test::TempFolder folder;
  const SqliteDatabase store(folder / "leads.db");
  test::FixtureMapService service;
  // Shared is listed by the first two searches, so five results lead to four shops. The paths show
  // how a query becomes an address: keyword and location joined by "+".
  service.search_results_for("/maps/search/bakery+Leeds",
                             {{"/maps/place/Oven/@1.5,2.5", "/maps/place/Shared/@3.5,4.5"}});
  service.search_results_for("/maps/search/bakery+York",
                             {{"/maps/place/Shared/@3.5,4.5", "/maps/place/Crumb/@5.5,6.5"}});
  service.search_results_for("/maps/search/cafe+Leeds", {{"/maps/place/Bean/@7.5,8.5"}});
  const std::pair<const char*, const char*> places[] = {
      {"Oven", "+1 555 0101"}, {"Shared", "+1 555 0202"}, {"Crumb", "+1 555 0303"}, {"Bean", "+1 555 0404"}};
  for (const auto& [name, phone] : places)
    service.place(name, test::listing_page(std::string(name) + " Shop", "", phone));
  service.serve_places();

  Reports reports;
  StopFlag collection_stop, extraction_stop;
  // The single keyword and location stay empty, since the list of pairs at the end supplies the
  // searches.
  MapsJobRequest request{"", "", 5, false, {{"bakery", "Leeds"}, {"bakery", "York"}, {"cafe", "Leeds"}}};
  EXPECT_EQ(
      run_maps_job(store, request, collection_stop, extraction_stop, reports.callbacks(), test_speed(service.origin()))
          .end,
      JobEnd::finished);

  Lines stored;
  for (const Record& lead : store.get_leads()) {
    stored.push_back(lead.text("name") + " (" + lead.text("keyword") + " in " + lead.text("location") + ")");
  }
  // Sorting makes the comparison independent of the order in which the store returns its leads.
  std::sort(stored.begin(), stored.end());
  // Shared Shop keeps "bakery in Leeds", the query that reached it first; the later find in York
  // does not change the stored lead.
  EXPECT_EQ(stored, (Lines{"Bean Shop (cafe in Leeds)", "Crumb Shop (bakery in York)", "Oven Shop (bakery in Leeds)",
                           "Shared Shop (bakery in Leeds)"}));
  // copy_if keeps the order of the trail, so the comparison also proves that the duplicate was met
  // between the second and the third query.
  Lines announced;
  std::copy_if(reports.trail.begin(), reports.trail.end(), std::back_inserter(announced), [](const std::string& line) {
    return line.rfind("log: Query ", 0) == 0 || line.rfind("log: Duplicate", 0) == 0 || line.rfind("done: ", 0) == 0;
  });
  EXPECT_EQ(announced, (Lines{"log: Query 1/3: bakery in Leeds", "log: Query 2/3: bakery in York",
                              "log: Duplicate skipped: Shared Shop", "log: Query 3/3: cafe in Leeds",
                              "done: Extraction completed. Saved 4 new leads over 3 queries."}));
}

TEST(MapsJob, AFailedSearchBecomesTheFinalMessage) {
  test::TempFolder folder;
  const SqliteDatabase store(folder / "leads.db");
  // Nothing listens on this port, so the browser's first navigation is refused at once.
  const std::string origin = "http://127.0.0.1:" + std::to_string(test::closed_loopback_port());
  Reports reports;
  StopFlag collection_stop, extraction_stop;
  // The stop is set before the run starts, yet the search is still opened and its failure makes up
  // the whole final message, without the "Collection stopped early" prefix.
  collection_stop.set();
  run_maps_job(store, {"x", "y", 3, true}, collection_stop, extraction_stop, reports.callbacks(), test_speed(origin));
  // This is the complete trail: a failed run still reports the finished phase before its final
  // message.
  EXPECT_EQ(reports.trail,
            (Lines{"log: Opening Google Maps search directly: x y", "phase: finished",
                   "done: Extraction failed: net::ERR_CONNECTION_REFUSED at " + origin + "/maps/search/x+y"}));
}

TEST(MapsJob, StopDuringCollectionStillProcessesWhatWasCollected) {
  test::TempFolder folder;
  const SqliteDatabase store(folder / "leads.db");
  test::FixtureMapService service;
  service.search_results({{"/maps/place/Only/@1.5,2.5"}});
  service.place("Only", test::listing_page("Only Shop", "", "+1 555 0303"));
  service.serve_places();
  Reports reports;
  StopFlag collection_stop, extraction_stop;
  JobCallbacks<ReportedLead> callbacks = reports.callbacks();
  const auto log = callbacks.log;
  callbacks.log = [&](const std::string& line) {
    log(line);
    // Sets the stop from inside the job's own log call, at a known point while it is still
    // collecting. extraction_stop stays unset, so the listing already found is opened and saved.
    if (line == "Found listing 1") collection_stop.set();
  };
  run_maps_job(store, {"shop", "Bath", 10, false}, collection_stop, extraction_stop, callbacks,
               test_speed(service.origin()));
  EXPECT_EQ(reports.leads.size(), 1u);
  EXPECT_EQ(
      reports.trail.back(),
      "done: Collection stopped early; all collected listings were processed. Extraction completed. Saved 1 new lead.");
}

// The first kill comes after A is saved, and the job restarts the browser and goes on to B. The
// second comes after B, when the one restart is used up, so the run fails before C is started.
TEST(MapsJob, ABrowserThatDiesAgainAfterItsRestartFailsTheRunAndCountsTheSavedLeads) {
  test::TempFolder folder;
  const SqliteDatabase store(folder / "leads.db");
  test::FixtureMapService service;
  service.search_results({{"/maps/place/A/@1.5,2.5", "/maps/place/B/@1.5,2.5", "/maps/place/C/@1.5,2.5"}});
  for (const char* name : {"A", "B", "C"}) service.place(name, test::listing_page(std::string(name) + " Shop", "", ""));
  service.serve_places();
  Reports reports;
  JobCallbacks<ReportedLead> callbacks = reports.callbacks();
  // Every saved lead costs the browser its life.
  const auto report_lead = callbacks.result;
  // Records the lead before the kill, so both leads are in the trail whatever happens to the
  // browser afterwards.
  callbacks.result = [&](const ReportedLead& lead) {
    report_lead(lead);
    // Looks the browser up on each call because the restarted one is a different process, and
    // waits until it is gone so that the job cannot go on with one that is still dying.
    EXPECT_TRUE(test::kill_and_wait_until_gone({test::browser_of(getpid())}));
  };
  StopFlag collection_stop, extraction_stop;
  const JobOutcome outcome = run_maps_job(store, {"shop", "Bath", 5, false}, collection_stop, extraction_stop,
                                          callbacks, test_speed(service.origin()));

  EXPECT_EQ(outcome.end, JobEnd::failed);
  ASSERT_EQ(reports.leads.size(), 2u);
  EXPECT_EQ(reports.leads[1].name, "B Shop");
  // Leads saved before the failure stay in the store and are counted in the failure message.
  EXPECT_EQ(store.get_leads().size(), 2u);
  const std::string done = reports.trail.back();
  EXPECT_EQ(done.rfind("done: Extraction failed: ", 0), 0u) << done;
  // Only the start and the end of the message are fixed; the text between them depends on how the
  // lost browser shows itself.
  const std::string end = " The browser had already been restarted once, so the run ends here. Saved 2 new leads.";
  // Guards the subtraction below: sizes are unsigned, so a shorter message would wrap around and
  // make substr throw.
  ASSERT_GE(done.size(), end.size());
  EXPECT_EQ(done.substr(done.size() - end.size()), end) << done;
  EXPECT_EQ(std::count(reports.trail.begin(), reports.trail.end(), "log: Extracting 3/3"), 0);
  EXPECT_EQ(reports.trail[reports.trail.size() - 2], "phase: finished");
  // Neither the killed browsers nor anything they started may remain as a child of the test
  // process once the job has returned.
  EXPECT_TRUE(test::children_left_after_a_grace().empty());
}

}  // namespace
}  // namespace ft
