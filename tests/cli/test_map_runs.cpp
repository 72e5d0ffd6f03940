/*
 * Checks that a map search over a queries file is kept as a run in the SQLite store, and that it
 * can be resumed after a kill or retried after failures. The fixture serves search and listing
 * pages on this machine, the command line program visits them and writes to the store, and the
 * tests then read the store with SQL and through the runs command. The requests the service
 * counted show which queries were really searched again. Feeds, pages and the queries file have to
 * be in place before the program starts.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "../maps/fixture_map_service.h"
#include "../support/child_processes.h"
#include "../support/loopback_server.h"
#include "../support/temp_folder.h"
#include "cli_runner.h"
#include "job_output.h"
#include "running_cli.h"
#include "store/sqlite_connection.h"

namespace ft::test {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

// Returns the first column of the first row as text. No row gives "", which a caller cannot tell
// from an empty value. The text is copied into a string before the statement and its connection
// are closed.
std::string single_value(const std::filesystem::path& db_path, const std::string& sql) {
  sqlite::Connection connection(db_path);
  sqlite::Statement select = connection.prepare(sql);
  return select.step() ? std::string(select.column_text(0)) : "";
}

std::map<std::string, int> count_of_each(const std::vector<std::string>& values) {
  std::map<std::string, int> counts;
  for (const auto& value : values) ++counts[value];
  return counts;
}

// The members are initialised in the order they are declared, so folder has to stay above the two
// paths built from it.
class MapRuns : public ::testing::Test {
 protected:
  // Two listings per query, each query its own.
  void serve_queries(const std::vector<std::string>& towns) {
    for (const auto& town : towns) {
      // For Leeds this answers /maps/search/books+Leeds with the listings LeedsA and LeedsB, so
      // names differ between towns and no lead is a duplicate by accident.
      service.search_results_for("/maps/search/books+" + town,
                                 {{"/maps/place/" + town + "A/@1,2", "/maps/place/" + town + "B/@1,2"}});
      for (const char* shop : {"A", "B"}) service.place(town + shop, shop_page(town + shop));
    }
  }

  // With every field the scraper reads, so that it waits for none.
  static std::string shop_page(const std::string& name) {
    return listing_page(name + " Books", "http://127.0.0.1:9/" + name, "+44 " + name);
  }

  std::vector<std::string> with_db(std::vector<std::string> args) const {
    args.insert(args.end(), {"--db", db_path.string()});
    return args;
  }
  // Takes the words that differ between calls and puts the shared options around them. A resumed
  // run has to be started with the same searches, so the tests reuse one argument list and add
  // --resume to it.
  std::vector<std::string> maps_args(std::vector<std::string> searches) const {
    searches.insert(searches.begin(), "maps");
    searches.insert(searches.end(),
                    {"--max", "2", "--no-enrich", "--headless", "--fast", "--maps-origin", service.origin()});
    return with_db(searches);
  }
  // Expects the store to hold exactly one run and returns its JSON line. The checks do not stop
  // the test, so an empty listing returns a null value instead of reading lines[0].
  nlohmann::json only_run() const {
    const auto listed = run_cli(with_db({"runs"}));
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    const auto lines = lines_of(listed.out);
    EXPECT_EQ(lines.size(), 1u) << listed.out;
    return lines.empty() ? nlohmann::json() : nlohmann::json::parse(lines[0]);
  }

  TempFolder folder;
  FixtureMapService service;
  std::filesystem::path db_path = folder / "leads.db";
  std::filesystem::path queries = folder / "queries.txt";
};

TEST_F(MapRuns, AQueriesFileRunKilledMidQueryAndResumedDoesEveryQueryOnceWithNoLeadLostOrDoubled) {
  // The second query's second listing is held until the run that asked for it is killed.
  std::atomic<bool> released{false};
  LoopbackServer held;
  // The loop also ends when the server is stopping; otherwise a test that fails before the release
  // would leave the handler waiting during shutdown.
  held.server().Get("/maps/place/Held/.*", [&](const httplib::Request&, httplib::Response& response) {
    while (!released && !held.stopping()) std::this_thread::sleep_for(10ms);
    response.set_content(shop_page("Held"), "text/html");
  });
  held.start();
  serve_queries({"Leeds", "York", "Hull"});
  // Bath's first listing is answered at once and its second comes from the held server, so the
  // kill falls between two listings of one query.
  service.search_results_for("/maps/search/books+Bath",
                             {{"/maps/place/BathA/@1,2", held.url("/maps/place/Held/@1,2")}});
  service.place("BathA", shop_page("BathA"));
  service.serve_places();
  std::ofstream(queries) << "books\tLeeds\nbooks\tBath\nbooks\tYork\nbooks\tHull\n";
  const auto args = maps_args({"--queries", queries.string()});

  RunningCli killed(args);
  wait_until([&] { return held.request_count() > 0; }, "the held listing to be asked for");
  // The browser is looked up through its parent, so this has to happen before the parent is
  // killed.
  const int browser = browser_of(killed.pid());
  ASSERT_NE(browser, 0);
  kill(killed.pid(), SIGKILL);
  // A process ended by a signal is reported as 128 plus the signal number, here 128 + 9 = 137.
  EXPECT_EQ(killed.wait_for_exit(), 128 + SIGKILL);
  // The browser dies with the process that started it.
  wait_until([&] { return group_is_gone(browser); }, "the killed run's browser to go");
  // Without this the resumed run would wait at the same listing.
  released = true;
  // Two leads from Leeds and BathA from the unfinished query were printed before the kill.
  EXPECT_EQ(lines_of(killed.out()).size(), 3u) << killed.out();

  // A query added since is named in a warning, and the run goes on with the queries it stored.
  std::ofstream(queries, std::ios::app) << "books\tDerby\n";
  auto resume = args;
  resume.push_back("--resume");
  const auto resumed = run_cli(resume);
  ASSERT_EQ(resumed.exit_code, 0) << resumed.err;
  // Only Leeds was complete, so Bath, York and Hull are left: 3 of the 4 stored queries. Derby is
  // not among them.
  EXPECT_THAT(resumed.err, HasSubstr(" has changed since run 1 began; the run goes on with the queries it stored "
                                     "then.\nResuming run 1: 3 of 4 queries left to search...\n"));
  EXPECT_THAT(resumed.err, HasSubstr("Duplicate skipped: BathA Books\n"));
  const auto err = lines_of(resumed.err);
  ASSERT_GE(err.size(), 2u);
  // Four queries of two listings make 8 found. BathA was stored before the kill, so the second
  // search of Bath meets it as the 1 duplicate, which leaves 7 saved.
  EXPECT_EQ(err[err.size() - 2], "Run 1: 8 listings found, 7 saved, 1 duplicate, 0 failed.");
  // This line counts the resumed process alone: Held, two from York and two from Hull make 5.
  EXPECT_EQ(err.back(), "Extraction completed. Saved 5 new leads over 3 queries.");

  // The query in hand at the kill was searched again, every other one once; each lead is stored once.
  EXPECT_EQ(count_of_each(service.searches()), (std::map<std::string, int>{{"/maps/search/books+Bath", 2},
                                                                           {"/maps/search/books+Hull", 1},
                                                                           {"/maps/search/books+Leeds", 1},
                                                                           {"/maps/search/books+York", 1}}));
  // One more than the run's 7 saved, because the lead the killed search of Bath stored is in the
  // table but not in the run's account.
  EXPECT_EQ(single_value(db_path, "SELECT COUNT(*) FROM leads"), "8");
  EXPECT_EQ(single_value(db_path, "SELECT COUNT(DISTINCT name) FROM leads"), "8");
  // Bath was searched twice yet has one attempt: a search cut off by a kill does not count as an
  // attempt.
  EXPECT_EQ(single_value(db_path, "SELECT COUNT(*) FROM job_items WHERE state <> 'done' OR attempts <> 1"), "0");
  EXPECT_EQ(single_value(db_path, "PRAGMA integrity_check"), "ok");
  const nlohmann::json run = only_run();
  EXPECT_EQ(run["kind"], "maps");
  EXPECT_EQ(run["inputs"]["file"], std::filesystem::absolute(queries).lexically_normal().string());
  EXPECT_EQ(run["state"], "finished");
  EXPECT_EQ(run["done"], 4);
  EXPECT_EQ(run["account"], (nlohmann::json{{"found", 8}, {"saved", 7}, {"duplicates", 1}, {"failed", 0}}));
  EXPECT_TRUE(live_children().empty());
}

TEST_F(MapRuns, RetrySearchesOnlyTheFailedQueriesAndFinishedRunsAreRefused) {
  serve_queries({"Leeds", "York"});
  service.ask_for_consent(FixtureMapService::Consent::always);
  service.serve_places();
  std::ofstream(queries) << "books,Leeds\nbooks,York\n";

  // A headless browser cannot answer the consent page: both queries fail.
  const auto failed = run_cli(maps_args({"--queries", queries.string()}));
  // With no query searched the command itself fails with 1, unlike the refusals below, which exit
  // with 2.
  EXPECT_EQ(failed.exit_code, 1) << failed.err;
  EXPECT_THAT(failed.err, HasSubstr("Queries: 0 searched, 2 failed, 0 not yet searched.\nExtraction failed: "));
  EXPECT_EQ(only_run()["failed"], 2);

  service.ask_for_consent(FixtureMapService::Consent::none);
  // The retry is given only the run number and the store; the searches and the service's origin
  // come from what the run stored.
  const auto retried = run_cli(with_db({"retry", "1"}));
  ASSERT_EQ(retried.exit_code, 0) << retried.err;
  EXPECT_THAT(retried.err, HasSubstr("Retrying the failed queries of run 1...\n"));
  EXPECT_EQ(lines_of(retried.out).size(), 4u) << retried.out;
  EXPECT_THAT(retried.err, EndsWith("Run 1: 4 listings found, 4 saved, 0 duplicates, 0 failed.\n"
                                    "Extraction completed. Saved 4 new leads over 2 queries.\n"));
  const nlohmann::json run = only_run();
  EXPECT_EQ(run["state"], "finished");
  EXPECT_EQ(run["done"], 2);
  // Unlike a search cut off by a kill, a failed one counts, so the retry is attempt 2.
  EXPECT_EQ(single_value(db_path, "SELECT MAX(attempts) FROM job_items"), "2");

  struct Refusal {
    std::vector<std::string> args;
    std::string message;
  };
  // By now run 1 is finished with no failed items, and it is the only run. The message about run 2
  // is matched up to the point where the text goes on.
  const Refusal refusals[] = {
      {with_db({"resume", "1"}), "Run 1 is finished: nothing is left to resume.\n"},
      {with_db({"retry", "1"}), "Run 1 has no failed items left to try again.\n"},
      {with_db({"resume", "2"}), "There is no run 2 in "},
      {maps_args({"--queries", queries.string(), "--resume"}), "No unfinished map run of these searches to resume"},
      {maps_args({"books", "Leeds", "--resume"}), "No unfinished map run of these searches to resume"},
      {maps_args({"books", "Leeds", "--cover", "--resume"}), "An area run is not kept as a run"},
  };
  for (const auto& refusal : refusals) {
    const auto result = run_cli(refusal.args);
    EXPECT_EQ(result.exit_code, 2) << refusal.args[0] << " " << refusal.args[1];
    EXPECT_THAT(result.err, HasSubstr(refusal.message));
    EXPECT_EQ(result.out, "");
  }
  // Two failed searches and two retried ones make 4, so none of the six refusals reached the
  // service.
  EXPECT_EQ(service.searches().size(), 4u);
}

}  // namespace
}  // namespace ft::test
