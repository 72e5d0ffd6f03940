/*
 * Drives the maps command from start to exit against a map service served on this machine, and
 * checks its JSON lines, its log, its exit code and the store. The plain tests prepare feeds and
 * listing pages, call run_cli and compare the results. The later ones use RunningCli, because they
 * have to act in the middle of a run: they wait for a log line or a request, then kill the browser
 * or press Ctrl-C. Exit code 0 stands for a completed run, also one stopped early, 1 for a failed
 * one, 2 for refused input and 130 for a forced exit.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "../maps/fixture_map_service.h"
#include "../support/child_processes.h"
#include "../support/ordinary_user.h"
#include "../support/temp_folder.h"
#include "browser/user_data_folder.h"
#include "cli_runner.h"
#include "job_output.h"
#include "loopback_look_alikes.h"
#include "running_cli.h"
#include "store/sqlite_database.h"

namespace ft {
namespace {

using test::json_lines;
using test::last_line;
using test::run_cli;
using test::wait_until;

TEST(CliMaps, PrintsEachSavedLeadAsAJsonLineAndTheLogOnStderr) {
  test::TempFolder folder;
  test::FixtureMapService service;
  service.search_results({{"/maps/place/Corner/@51.5,-0.12", "/maps/place/Harbour/@50.1,-5.5"}});
  service.place("Corner", test::listing_page("Corner Books", "", "+44 20 1"));
  service.place("Harbour", test::listing_page("Harbour Books", "", "+44 20 2"));
  service.serve_places();
  const auto db = (folder / "leads.db").string();
  // The spaces around books are deliberate: the log line and the keyword field below have to show
  // it trimmed.
  const std::vector<std::string> args{"maps",       " books ", "London",        "--max",          "2",    "--no-enrich",
                                      "--headless", "--fast",  "--maps-origin", service.origin(), "--db", db};

  const auto first = run_cli(args);
  EXPECT_EQ(first.exit_code, 0) << first.err;
  std::istringstream lines(first.out);
  // ordered_json keeps the keys in the order they were printed, which the check for name as the
  // first key needs; plain json would sort them.
  std::vector<nlohmann::ordered_json> leads;
  for (std::string line; std::getline(lines, line);) leads.push_back(nlohmann::ordered_json::parse(line));
  ASSERT_EQ(leads.size(), 2u) << first.out;
  EXPECT_EQ(leads[0].begin().key(), "name");
  EXPECT_EQ(leads[0]["name"], "Corner Books");
  EXPECT_EQ(leads[0]["keyword"], "books");
  // The coordinates are taken from the listing's address, here @50.1,-5.5, and are printed as
  // text.
  EXPECT_EQ(leads[1]["latitude"], "50.1");
  EXPECT_NE(first.err.find("Opening Google Maps search directly: books London\n"), std::string::npos) << first.err;
  EXPECT_NE(first.err.find("\nExtraction completed. Saved 2 new leads.\n"), std::string::npos) << first.err;

  // The same search again: both listings are known now, nothing is printed.
  const auto second = run_cli(args);
  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(second.out, "");
  EXPECT_NE(second.err.find("Duplicate skipped: Harbour Books\n"), std::string::npos) << second.err;
  EXPECT_NE(second.err.find("Extraction completed. Saved 0 new leads."), std::string::npos) << second.err;
}

TEST(CliMaps, RefusesMissingInputAndFastPacingAgainstARealService) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The second case names no origin and so means the real service, the third names a remote one;
  // --fast is refused for both. The last tries 0, just below the lowest allowed --max.
  const Case cases[] = {
      {{"maps", "  ", "London"}, "Enter keyword and location."},
      {{"maps", "books", "London", "--fast"}, "--fast is accepted only"},
      {{"maps", "books", "London", "--fast", "--maps-origin", "https://maps.example.com"}, "--fast is accepted only"},
      {{"maps", "books", "London", "--max", "0"}, "--max takes a whole number from 1 to 5000"},
  };
  for (const auto& c : cases) {
    const auto result = run_cli(c.args);
    EXPECT_EQ(result.exit_code, 2) << c.args[1];
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

TEST(CliMaps, RunsEveryQueryOfAQueriesFileInOrder) {
  test::TempFolder folder;
  test::FixtureMapService service;
  // Shared is in the feeds of both London and Leeds. The first query saves it and the second skips
  // it, so 5 listings give 4 leads.
  service.search_results_for("/maps/search/books+London",
                             {{"/maps/place/Corner/@51.5,-0.12", "/maps/place/Shared/@51.5,-0.1"}});
  service.search_results_for("/maps/search/books+Leeds",
                             {{"/maps/place/Shared/@51.5,-0.1", "/maps/place/Dale/@53.8,-1.5"}});
  service.search_results_for("/maps/search/maps+Leeds", {{"/maps/place/Atlas/@53.8,-1.6"}});
  for (const char* name : {"Corner", "Shared", "Dale", "Atlas"}) {
    service.place(name, test::listing_page(std::string(name) + " Books", "", std::string("+44 ") + name));
  }
  service.serve_places();
  const auto queries = folder / "queries.csv";
  // The first line is a header and not a search, so the log counts 3 queries. The last one uses
  // maps as its keyword, the same word as the command.
  std::ofstream(queries) << "keyword,location\nbooks,London\nbooks,Leeds\nmaps,Leeds\n";

  const auto result = run_cli({"maps", "--queries", queries.string(), "--max", "2", "--no-enrich", "--headless",
                               "--fast", "--maps-origin", service.origin(), "--db", (folder / "leads.db").string()});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  std::vector<std::string> printed;
  for (const auto& lead : json_lines(result.out)) {
    printed.push_back(lead["name"].get<std::string>() + " (" + lead["keyword"].get<std::string>() + " in " +
                      lead["location"].get<std::string>() + ")");
  }
  // Four leads with --max 2 show that the limit holds for each query and not for the whole run.
  EXPECT_EQ(printed, (std::vector<std::string>{"Corner Books (books in London)", "Shared Books (books in London)",
                                               "Dale Books (books in Leeds)", "Atlas Books (maps in Leeds)"}));
  // find returns npos, the largest value, for a missing line. Together the three checks therefore
  // prove that all three lines are there and in order: first < second < third, and third is not
  // npos.
  const std::size_t first = result.err.find("Query 1/3: books in London\n");
  const std::size_t second = result.err.find("Query 2/3: books in Leeds\n");
  const std::size_t third = result.err.find("Query 3/3: maps in Leeds\n");
  EXPECT_LT(first, second) << result.err;
  EXPECT_LT(second, third) << result.err;
  EXPECT_NE(third, std::string::npos) << result.err;
  EXPECT_NE(result.err.find("Duplicate skipped: Shared Books\n"), std::string::npos) << result.err;
  EXPECT_EQ(last_line(result.err), "Extraction completed. Saved 4 new leads over 3 queries.");
}

TEST(CliMaps, RefusesAQueriesFileItCannotRun) {
  test::TempFolder folder;
  std::ofstream(folder / "no-location.txt") << "books\tLondon\nbooks\n";
  std::ofstream(folder / "empty.txt") << "\n";
  // The byte E9 is an accented e in Latin-1; followed by a comma it is not valid UTF-8.
  std::ofstream(folder / "latin1.csv") << "caf\xE9,Paris\n";
  std::ofstream(folder / "unclosed.csv") << "books,London\n\"books,Leeds\n";
  // The search is the keyword, a space and the location: 600 + 1 + 5 = 606 characters.
  std::ofstream(folder / "long.txt") << "books\tLondon\n" << std::string(600, 'b') << "\tLeeds\n";
  std::ofstream(folder / "broken-then-empty.csv") << "\"books\nand maps\",London\n,Leeds\n";
  const auto path = [&](const char* name) { return (folder / name).string(); };
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The last case expects two messages in a row: the warning about the line break comes before the
  // error, since a missing quote may be the cause of it.
  const Case cases[] = {
      {{"maps", "books", "London", "--queries", path("no-location.txt")}, "not both"},
      {{"maps", "--queries", path("missing.txt")}, "Select an existing queries file."},
      {{"maps", "--queries", path("no-location.txt")}, "Line 2 of no-location.txt has no location."},
      {{"maps", "--queries", path("empty.txt")}, "The queries file holds no queries."},
      {{"maps", "--queries", path("latin1.csv")}, "it is not UTF-8 text (line 1)"},
      {{"maps", "--queries", path("unclosed.csv")}, "the quoted field that starts on line 2 is never closed"},
      {{"maps", "--queries", path("long.txt")}, "Line 2 of long.txt holds a search of 606 characters."},
      {{"maps", "--queries", path("broken-then-empty.csv")},
       "Line 1 of broken-then-empty.csv holds a line break inside quotes, read as a space; check that no closing "
       "quote is missing.\nLine 3 of broken-then-empty.csv has no keyword."},
  };
  for (const auto& c : cases) {
    const auto result = run_cli(c.args);
    EXPECT_EQ(result.exit_code, 2) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

TEST(CliMaps, HeadlessARunMetByAConsentPageFailsWithItsReason) {
  test::TempFolder folder;
  test::FixtureMapService service;
  service.search_results({{"/maps/place/Corner/@51.5,-0.12"}});
  service.ask_for_consent(test::FixtureMapService::Consent::always);
  service.serve_places();
  const auto result = run_cli({"maps", "books", "London", "--headless", "--fast", "--maps-origin", service.origin(),
                               "--db", (folder / "leads.db").string()});
  // The input was valid and the run started, so this is a failure with 1 and not a refusal with 2.
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(last_line(result.err),
            "Extraction failed: The map service asked for consent; run without --headless to answer it.");
  EXPECT_EQ(result.out, "");
}

TEST(CliMaps, FastRefusesEveryOriginThatIsNotLiterallyThisMachine) {
  test::TempFolder folder;
  // Nothing listens on the port, so an origin let through by mistake would show up as a failed
  // connection with another exit code and message.
  for (const std::string& origin : test::loopback_look_alikes(test::closed_loopback_port())) {
    const auto result = run_cli({"maps", "books", "London", "--headless", "--no-enrich", "--fast", "--maps-origin",
                                 origin, "--db", (folder / "leads.db").string()});
    EXPECT_EQ(result.exit_code, 2) << origin;
    // Refused before anything ran: no browser, no search line.
    EXPECT_EQ(result.err,
              "--fast is accepted only with a --maps-origin on this machine (127.0.0.0/8, localhost, [::1]).\n")
        << origin;
    EXPECT_EQ(result.out, "") << origin;
  }
}

TEST(CliMaps, AFailedSearchExitsWithOne) {
  test::TempFolder folder;
  // The port is closed, so the browser's own connection error must reach the user together with
  // the address it tried.
  const std::string origin = "http://127.0.0.1:" + std::to_string(test::closed_loopback_port());
  const auto result = run_cli({"maps", "books", "London", "--headless", "--fast", "--maps-origin", origin, "--db",
                               (folder / "leads.db").string()});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(
      result.err.find("Extraction failed: net::ERR_CONNECTION_REFUSED at " + origin + "/maps/search/books+London\n"),
      std::string::npos)
      << result.err;
}

// The store is a file the user may read but not write; the run still prints each lead it read.
TEST(CliMaps, LeadsAReadOnlyStoreRefusesArePrintedWithTheRefusalAndFailTheRun) {
  test::TempFolder folder;
  test::FixtureMapService service;
  service.search_results({{"/maps/place/Corner/@51.5,-0.12", "/maps/place/Harbour/@50.1,-5.5"}});
  service.place("Corner", test::listing_page("Corner Books", "", "+44 20 1"));
  service.place("Harbour", test::listing_page("Harbour Books", "", "+44 20 2"));
  service.serve_places();
  const auto db = folder / "leads.db";
  // Creates the store and closes it again at the end of the statement, before its permissions
  // change. The braces matter: SqliteDatabase(db); would be read as the declaration of a new
  // variable named db.
  SqliteDatabase{db};
  // Other users have to be able to enter the folder to open the store, but only its owner may
  // create files there.
  std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
  std::filesystem::permissions(db, std::filesystem::perms(0444));

  // Root is not bound by file permissions, so the run has to happen as an ordinary user for the
  // store to refuse the writes.
  const std::string outcome = test::run_as_ordinary_user([&] {
    const auto result = run_cli({"maps", "books", "London", "--max", "2", "--no-enrich", "--headless", "--fast",
                                 "--maps-origin", service.origin(), "--db", db.string()});
    // The three results come back as one string: exit code, newline, output, the byte 1F, log.
    // JSON escapes control characters, so 1F cannot occur in the output and marks its end.
    return std::to_string(result.exit_code) + "\n" + result.out + "\x1f" + result.err;
  });
  // The first newline ends the exit code; later ones belong to the output.
  const auto exit_end = outcome.find('\n');
  const auto out_end = outcome.find('\x1f');
  ASSERT_NE(out_end, std::string::npos) << outcome;
  const std::string out = outcome.substr(exit_end + 1, out_end - exit_end - 1);
  const std::string err = outcome.substr(out_end + 1);
  EXPECT_EQ(outcome.substr(0, exit_end), "1") << err;
  const auto leads = json_lines(out);
  ASSERT_EQ(leads.size(), 2u) << out << err;
  for (const auto& lead : leads) {
    // A lead that was read but not stored is still printed, with the reason in its status field.
    EXPECT_THAT(lead["status"].get<std::string>(), ::testing::StartsWith("Could not save result: ")) << lead;
    EXPECT_THAT(lead["status"].get<std::string>(), ::testing::HasSubstr("readonly")) << lead;
  }
  EXPECT_EQ(leads[0]["name"], "Corner Books");
  // The listing was read without trouble; a refused write must not be logged as a failed
  // extraction.
  EXPECT_EQ(err.find("Failed to extract listing"), std::string::npos) << err;
  EXPECT_NE(err.find("\nNot saved: Harbour Books. Could not save result: "), std::string::npos) << err;
  EXPECT_NE(err.find("\nExtraction completed. Saved 0 new leads.\n2 results could not be saved.\n"), std::string::npos)
      << err;
  EXPECT_EQ(last_line(err), "2 results could not be saved.");
  EXPECT_TRUE(SqliteDatabase(db).get_leads().empty());
}

TEST(CliMaps, WithoutHeadlessTheSearchRunsInTheVisibleBrowser) {
  // A visible browser needs a display, so on a machine without one the test is skipped instead of
  // failing.
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display to show the browser on";
  test::TempFolder folder;
  test::FixtureMapService service;
  service.search_results({{"/maps/place/Corner/@51.5,-0.12"}});
  service.place("Corner", test::listing_page("Corner Books", "", "+44 20 1"));
  service.serve_places();
  const std::vector<std::string> visible{"maps",
                                         "books",
                                         "London",
                                         "--max",
                                         "1",
                                         "--no-enrich",
                                         "--fast",
                                         "--maps-origin",
                                         service.origin(),
                                         "--db",
                                         (folder / "leads.db").string()};
  const auto result = run_cli(visible);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // Stops here on empty output, because parsing an empty line would throw and hide the log.
  ASSERT_FALSE(result.out.empty()) << result.err;
  EXPECT_EQ(nlohmann::json::parse(result.out.substr(0, result.out.find('\n')))["name"], "Corner Books");

  // A headless browser names itself in its user agent; the same search with --headless shows it.
  auto headless = visible;
  // The second run uses the same store, so its listing is already known; only its exit code and
  // the user agent of its search matter.
  headless.push_back("--headless");
  EXPECT_EQ(run_cli(headless).exit_code, 0);
  // One entry per search in the order they arrived: the visible run first, the headless one
  // second.
  const auto user_agents = service.search_user_agents();
  ASSERT_EQ(user_agents.size(), 2u);
  EXPECT_NE(user_agents[0].find("Chrome/"), std::string::npos) << user_agents[0];
  EXPECT_EQ(user_agents[0].find("Headless"), std::string::npos) << user_agents[0];
  EXPECT_NE(user_agents[1].find("HeadlessChrome/"), std::string::npos) << user_agents[1];
}

// A run whose second and later listings are held by a server that never answers the first request
// for each, so that the test can kill the browser while it surely waits for one of them; a second
// request for a held listing is answered.
class HeldListings : public ::testing::Test {
 protected:
  // Builds the feed First, Held1 up to Held<held_count>, Last, so start(2) gives four listings.
  // The pattern takes a single digit, so held_count may be at most 9.
  void start(int held_count) {
    held.server().Get(R"(/maps/place/(Held\d)/.*)",
                      [this](const httplib::Request& request, httplib::Response& response) {
                        const std::string name = request.matches[1];
                        // The first request for a name waits until the server stops and returns
                        // without a page. The next one for that name gets a proper page, so a
                        // second try can succeed.
                        if (first_request_of(name)) {
                          while (!held.stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                          return;
                        }
                        response.set_content(test::listing_page(name + " Books", "", ""), "text/html; charset=utf-8");
                      });
    held.start();
    std::vector<std::string> feed{"/maps/place/First/@51.5,-0.12"};
    for (int i = 1; i <= held_count; ++i) feed.push_back(held.url("/maps/place/Held" + std::to_string(i) + "/@1,2"));
    feed.push_back("/maps/place/Last/@51.5,-0.12");
    service.search_results({feed});
    service.place("First", test::listing_page("First Books", "", ""));
    service.place("Last", test::listing_page("Last Books", "", ""));
    service.serve_places();
  }

  std::vector<std::string> args() const {
    return {"maps",   "books",         "London",         "--no-enrich", "--headless",
            "--fast", "--maps-origin", service.origin(), "--db",        (folder / "leads.db").string()};
  }

  // Kills the browser once it is loading the n-th held listing; returns the killed browser.
  int kill_the_browser_at_held_listing(test::RunningCli& cli, std::size_t n, int previous_browser) {
    int browser = 0;
    const auto held_listings_asked = [&] {
      // The paths are kept in a local so that begin and end belong to the same list.
      const auto paths = held.paths();
      return static_cast<std::size_t>(std::count_if(
          paths.begin(), paths.end(), [](const std::string& path) { return path.rfind("/maps/place/Held", 0) == 0; }));
    };
    wait_until([&] { return held_listings_asked() >= n; }, "the held listing to be asked for");
    // A browser started after an earlier kill has another process id. Waiting for one that is
    // neither 0 nor previous_browser keeps the test from picking the killed one again; callers
    // pass 0 for the first kill.
    wait_until([&] { return (browser = test::browser_of(cli.pid())) != 0 && browser != previous_browser; },
               "the browser");
    EXPECT_TRUE(test::kill_and_wait_until_gone({browser}));
    return browser;
  }

  // insert reports true only when the name was not in the set yet. The lock is needed because the
  // server may handle requests on several threads.
  bool first_request_of(const std::string& name) {
    std::lock_guard lock(asked_mutex);
    return asked.insert(name).second;
  }

  // Members are destroyed in reverse order, so held goes before asked and its mutex, which its
  // handler uses.
  test::TempFolder folder;
  std::mutex asked_mutex;
  std::set<std::string> asked;
  test::LoopbackServer held;
  test::FixtureMapService service;
};

TEST_F(HeldListings, ABrowserKilledMidListingIsStartedAgainAndTheListingInHandIsTriedOnceMore) {
  // The feed is First, Held1, Last, and the browser dies while Held1 is in hand.
  start(1);
  test::RunningCli cli(args());
  kill_the_browser_at_held_listing(cli, 1, 0);

  EXPECT_EQ(cli.wait_for_exit(), 0) << cli.err();
  const std::string err = cli.err();
  EXPECT_EQ(err.find("Failed to extract listing: "), std::string::npos) << err;
  // The whole sequence is matched as one text: after the restart the same listing 2/3 comes again
  // and is saved, and only then 3/3.
  EXPECT_NE(err.find(" The browser was restarted; the run goes on.\nExtracting 2/3 once more\nSaved: Held1 Books\n"
                     "Extracting 3/3\nSaved: Last Books\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(last_line(err), "Extraction completed. Saved 3 new leads.");
  EXPECT_EQ(json_lines(cli.out()).size(), 3u) << cli.out();
}

TEST_F(HeldListings, ABrowserThatDiesAgainEndsTheRunAsAFailureThatCountsTheSavedLeads) {
  start(2);
  test::RunningCli cli(args());
  // The id of the first browser is needed for the second kill, which must wait for its
  // replacement.
  const int first = kill_the_browser_at_held_listing(cli, 1, 0);
  const int second = kill_the_browser_at_held_listing(cli, 2, first);

  EXPECT_EQ(cli.wait_for_exit(), 1) << cli.err();
  const std::string err = cli.err();
  EXPECT_EQ(err.find("Extraction completed."), std::string::npos) << err;
  // One restart is allowed for the whole run, so the second death ends it before the fourth
  // listing is reached.
  EXPECT_EQ(err.find("Extracting 4/4"), std::string::npos) << err;
  const std::string end = " The browser had already been restarted once, so the run ends here. Saved 1 new lead.";
  // rfind from position 0 compares only the start of the line, which makes it a test for the
  // prefix.
  EXPECT_EQ(last_line(err).rfind("Extraction failed: ", 0), 0u) << err;
  // The min keeps the start position from going below zero when the line is shorter than the
  // expected ending; the comparison then fails normally instead of substr throwing.
  EXPECT_EQ(last_line(err).substr(last_line(err).size() - std::min(end.size(), last_line(err).size())), end) << err;
  const std::string out = cli.out();
  // Only First was saved before the two kills, so one line is printed.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  wait_until([&] { return test::group_is_gone(second); }, "the second browser to go");
}

// A results feed that never runs dry: one new listing per scroll, far more than a test waits for.
class EndlessFeed : public ::testing::Test {
 protected:
  // Adds one batch per listing, Shop1 to Shop400. A derived fixture can put its own listing in
  // front by setting first_listing before it calls this.
  void SetUp() override {
    std::vector<std::vector<std::string>> batches;
    if (!first_listing.empty()) batches.push_back({first_listing});
    for (int i = 1; i <= 400; ++i) {
      const std::string name = "Shop" + std::to_string(i);
      batches.push_back({"/maps/place/" + name + "/@51.5,-0.12"});
      service.place(name, test::listing_page(name + " Books", "", ""));
    }
    service.search_results(batches);
    service.serve_places();
  }

  // The limit of 1000 is above the 400 listings of the feed, so collection does not end because of
  // --max.
  std::vector<std::string> args() const {
    return {"maps",       "books",  "London",        "--max",          "1000", "--no-enrich",
            "--headless", "--fast", "--maps-origin", service.origin(), "--db", (folder / "leads.db").string()};
  }

  std::string first_listing;
  test::TempFolder folder;
  test::FixtureMapService service;
};

TEST_F(EndlessFeed, TheFirstCtrlCStopsCollectionAndTheCollectedListingsAreStillSaved) {
  test::RunningCli cli(args());
  wait_until([&] { return cli.err().find("Found listing 2\n") != std::string::npos; }, "two listings");
  cli.interrupt();
  // Signals of one kind do not queue: a second one sent while the first is pending is merged with
  // it. Each press is therefore confirmed before the test goes on.
  wait_until([&] { return cli.interrupt_delivered(); }, "the press to be taken");

  EXPECT_EQ(cli.wait_for_exit(), 0) << cli.err();
  const std::string err = cli.err();
  EXPECT_NE(err.find("Collection stopped with "), std::string::npos) << err;
  // One press ends only the collection; this line would mean that the detail pages had been
  // stopped as well.
  EXPECT_EQ(err.find("Detail extraction stop requested."), std::string::npos) << err;
  std::istringstream lines(cli.out());
  int printed = 0;
  for (std::string line; std::getline(lines, line); ++printed) {
    // printed counts from 0 and the shops from 1, so the first line must be Shop1, the second
    // Shop2, without gaps.
    EXPECT_EQ(nlohmann::json::parse(line)["name"], "Shop" + std::to_string(printed + 1) + " Books");
  }
  EXPECT_GE(printed, 2);
  EXPECT_LT(printed, 400);  // the feed was far from exhausted
  // The number in the message is compared with the lines actually printed, since how many listings
  // were collected before the press differs from run to run.
  EXPECT_EQ(last_line(err),
            "Collection stopped early; all collected listings were processed. Extraction "
            "completed. Saved " +
                std::to_string(printed) + " new leads.");
}

// The first listing page never answers, so the run is surely still extracting when the presses
// beyond the two stops arrive.
class EndlessFeedWithAStalledListing : public EndlessFeed {
 protected:
  // first_listing has to be set before EndlessFeed::SetUp, which reads it while building the feed;
  // set later, the stalled listing would be missing from it.
  void SetUp() override {
    stalled.stalled("/maps/place/Stalled/@1,2");
    stalled.start();
    first_listing = stalled.url("/maps/place/Stalled/@1,2");
    EndlessFeed::SetUp();
  }

  test::LoopbackServer stalled;
};

TEST_F(EndlessFeedWithAStalledListing, APressBeyondTheLastStopExitsAtOnceAndTakesTheBrowserWithIt) {
  test::RunningCli cli(args());
  int browser = 0;
  wait_until([&] { return (browser = test::browser_of(cli.pid())) != 0; }, "the browser to start");
  // Read while the browser is alive, because after the hard exit there is no process left to ask
  // for its folder.
  const auto user_data_folder = test::user_data_dir_of(browser).parent_path();
  wait_until([&] { return cli.err().find("Found listing 2\n") != std::string::npos; }, "two listings");
  cli.interrupt();
  wait_until([&] { return cli.interrupt_delivered(); }, "the first press to be taken");
  // Waits until the details have begun, so that the second press stops the detail pages. The run
  // then hangs at the stalled listing, which is the first in the feed, and is still alive for the
  // third press.
  wait_until([&] { return cli.err().find("Extracting 1/") != std::string::npos; }, "the stalled listing");
  cli.interrupt();
  wait_until([&] { return cli.interrupt_delivered(); }, "the second press to be taken");
  cli.interrupt();

  // 130 is 128 + 2, the usual exit code of a program ended by Ctrl-C.
  EXPECT_EQ(cli.wait_for_exit(), 130) << cli.err();
  EXPECT_EQ(cli.err().find("Extraction completed."), std::string::npos) << cli.err();
  wait_until([&] { return test::group_is_gone(browser); }, "the browser's process group to go");
  // The hard exit leaves the user data folder; the next launch clears it away.
  ft::browser::remove_abandoned_user_data_folders(user_data_folder.parent_path());
  EXPECT_FALSE(std::filesystem::exists(user_data_folder)) << user_data_folder;
}

// A first query with a dozen listings, so a run surely is among them when the presses come.
TEST(CliMapsQueries, TheFirstCtrlCFinishesTheCurrentQueryAndStartsNoOtherTheSecondStopsTheDetailPages) {
  test::TempFolder folder;
  test::FixtureMapService service;
  std::vector<std::string> feed;
  for (int i = 1; i <= 12; ++i) {
    const std::string name = "Shop" + std::to_string(i);
    feed.push_back("/maps/place/" + name + "/@51.5,-0.12");
    service.place(name, test::listing_page(name + " Books", "", ""));
  }
  service.search_results({feed});
  service.serve_places();
  const auto queries = folder / "queries.txt";
  std::ofstream(queries) << "books\tLondon\nbooks\tLeeds\n";
  // The limit equals the 12 listings of the feed, which gives the "1/12" the test waits for.
  test::RunningCli cli({"maps", "--queries", queries.string(), "--max", "12", "--no-enrich", "--headless", "--fast",
                        "--maps-origin", service.origin(), "--db", (folder / "leads.db").string()});

  wait_until([&] { return cli.err().find("Extracting 1/12\n") != std::string::npos; }, "the first detail page");
  cli.interrupt();
  wait_until([&] { return cli.interrupt_delivered(); }, "the first press to be taken");
  // The detail pages go on after the first press.
  const auto printed = [&] {
    const std::string out = cli.out();
    return std::count(out.begin(), out.end(), '\n');
  };
  // The count is taken after the first press was delivered, so two more lines prove that the
  // detail pages went on. Waiting for them also keeps the second press from coming too early.
  const auto printed_at_first_press = printed();
  wait_until([&] { return printed() >= printed_at_first_press + 2; }, "two more detail pages");
  cli.interrupt();
  wait_until([&] { return cli.interrupt_delivered(); }, "the second press to be taken");

  EXPECT_EQ(cli.wait_for_exit(), 0) << cli.err();
  const std::string err = cli.err();
  EXPECT_NE(err.find("Detail extraction stop requested. Saving completed results and ending safely.\n"),
            std::string::npos)
      << err;
  // The second query must not start, although neither press came while it was running.
  EXPECT_EQ(err.find("Query 2/2"), std::string::npos) << err;
  const std::size_t saved = json_lines(cli.out()).size();
  // Fewer than 12 shows that the second press really cut the detail pages short; the exact number
  // depends on timing, so the last line is built from the count.
  EXPECT_LT(saved, 12u) << err;
  EXPECT_EQ(last_line(err), "Detail extraction stopped early. Extraction completed. Saved " + std::to_string(saved) +
                                " new leads over 1 query.");
}

}  // namespace
}  // namespace ft
