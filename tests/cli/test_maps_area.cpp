// Area runs of `ferntrace-cli maps` against a loopback map service that holds more businesses
// than one view of it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "../maps/fixture_map_area.h"
#include "../support/child_processes.h"
#include "../support/temp_folder.h"
#include "cli_runner.h"
#include "job_output.h"
#include "running_cli.h"

namespace ft {
namespace {

using test::json_lines;
using test::last_line;
using test::run_cli;
using test::wait_until;

// The view the service picks for "plumber Springfield", and the businesses inside it: at zoom 13
// it spans 0.1545 degrees of longitude and, at 40 degrees north, 0.1052 of latitude.
constexpr double VIEW_LATITUDE = 40.0;
constexpr double VIEW_LONGITUDE = -75.0;
constexpr int VIEW_ZOOM = 13;
// Half the sides of the box the businesses are laid out in: 0.15 by 0.10 degrees in full, a little
// less than the 0.1545 by 0.1052 the view spans, so that none lies outside it.
constexpr double HALF_WIDTH = 0.075;
constexpr double HALF_HEIGHT = 0.05;

std::vector<test::FixtureBusiness> businesses_in_the_view(int count) {
  return test::businesses_in(VIEW_LATITUDE - HALF_HEIGHT, VIEW_LONGITUDE - HALF_WIDTH, VIEW_LATITUDE + HALF_HEIGHT,
                             VIEW_LONGITUDE + HALF_WIDTH, count);
}

// The database lives in the test's own folder: two runs given the same folder share their known
// leads, and a run given another folder starts with none.
std::vector<std::string> common_options(const test::FixtureMapArea& service, const test::TempFolder& folder) {
  return {
      "--no-enrich", "--headless", "--fast", "--maps-origin", service.origin(), "--db", (folder / "leads.db").string()};
}

// Takes the first list by value because it is extended and returned; the subcommand and its words
// must come first, with the common options after them.
std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The "Cell i/N (...): n listings" lines of a run, in order.
std::vector<std::string> cell_lines(const std::string& err) {
  // Matches only cells that reported a count. Lines such as "Cell 1/1 may hold more" or "Cell 2/2
  // failed" lack the bracketed centre and do not count, and "listings?" also takes the singular "1
  // listing".
  static const std::regex cell(R"(Cell \d+/\d+ \(-?\d+\.\d{6},-?\d+\.\d{6} zoom \d+\): \d+ listings?)");
  std::vector<std::string> lines;
  for (auto it = std::sregex_iterator(err.begin(), err.end(), cell); it != std::sregex_iterator(); ++it) {
    lines.push_back(it->str());
  }
  return lines;
}

// The 250 businesses exceed the 120 one view lists, so the run has to split its first cell and
// merge what the smaller cells show. The test compares the saved names with the service's own
// list, then checks the progress lines.
TEST(CliMapsArea, CoverFindsEveryBusinessOfAnAreaBeyondOneViewOnce) {
  test::TempFolder folder;
  test::FixtureMapArea service(businesses_in_the_view(250));
  service.view_for("/maps/search/plumber+Springfield", VIEW_LATITUDE, VIEW_LONGITUDE, VIEW_ZOOM);
  service.serve();
  // One view lists no more than 120 of them.
  ASSERT_EQ(service.listed_in(VIEW_LATITUDE, VIEW_LONGITUDE, VIEW_ZOOM).size(), 120u);
  const auto first = run_cli(joined({"maps", "plumber", "Springfield", "--cover"}, common_options(service, folder)));
  ASSERT_EQ(first.exit_code, 0) << first.err;
  std::set<std::string> saved;
  for (const auto& lead : json_lines(first.out)) {
    // The set alone would hide a duplicate; insert().second is false for a name already seen,
    // which makes a lead printed twice fail here.
    EXPECT_TRUE(saved.insert(lead["name"].get<std::string>()).second) << "saved twice: " << lead["name"];
    EXPECT_EQ(lead["keyword"], "plumber");
    EXPECT_EQ(lead["location"], "Springfield");
  }
  std::set<std::string> everyone;
  for (const auto& business : service.businesses()) everyone.insert(business.name);
  // Equal sets rule out both a missed business and a lead the service never had.
  EXPECT_EQ(saved, everyone);
  // Found in several views, each listing was still opened once.
  for (const auto& [name, times] : service.opened()) EXPECT_EQ(times, 1) << name;

  const std::string& err = first.err;
  EXPECT_NE(err.find("Opening Google Maps search directly: plumber Springfield\n"), std::string::npos) << err;
  EXPECT_NE(err.find("The map shows plumber Springfield at 40.000000,-75.000000 zoom 13.\n"), std::string::npos) << err;
  EXPECT_NE(err.find("Cell 1/1 (40.000000,-75.000000 zoom 13): 120 listings\n"
                     "Cell 1/1 may hold more listings than one view shows: split into 4 cells at zoom 14.\n"),
            std::string::npos)
      << err;
  const auto cells = cell_lines(err);
  // At least five: the first cell and the four it was split into. A quarter may be split again, so
  // no exact number is fixed. The assertion also guards the access to cells[1] below.
  ASSERT_GE(cells.size(), 5u) << err;
  // The total grows with the split, from 1 to 1 + 4 = 5, so the next cell is 2/5. The ninth
  // character is the space, which keeps a total such as 50 from matching.
  EXPECT_EQ(cells[1].substr(0, 9), "Cell 2/5 ") << err;
  // One search for each reported cell: a cell searched twice, or searched without a report, would
  // make the numbers differ.
  EXPECT_EQ(service.view_searches(), static_cast<int>(cells.size()));
  EXPECT_NE(err.find("Opening 250 business detail pages...\n"), std::string::npos) << err;
  // The closing count includes the cell that was split, not just its parts, so it equals the
  // number of cell lines.
  EXPECT_EQ(last_line(err),
            "Extraction completed. Saved 250 new leads over " + std::to_string(cells.size()) + " map cells.");
}

// A box two views wide at zoom 12, at 10 degrees north.
constexpr const char* BOX = "10,20,10.15,20.5";

// Three runs over one box: the first saves everything, the second finds nothing new in the same
// database, and the third, on a fresh one, stops at its limit. No view is registered with the
// service, since the box itself says where to search.
TEST(CliMapsArea, ABoxGivenDirectlyIsSearchedAsAGridOnceAndMaxLeadsBoundsTheWholeArea) {
  test::TempFolder folder;
  test::FixtureMapArea service(test::businesses_in(10.01, 20.01, 10.14, 20.49, 30));
  service.serve();

  const auto boxed = run_cli(joined({"maps", "bakery", "--area", BOX}, common_options(service, folder)));
  ASSERT_EQ(boxed.exit_code, 0) << boxed.err;
  const auto leads = json_lines(boxed.out);
  EXPECT_EQ(leads.size(), 30u) << boxed.err;
  // Without a typed location, the text of the box takes its place in each lead.
  for (const auto& lead : leads) EXPECT_EQ(lead["location"], "10,20,10.15,20.5");
  // The two views overlap; what both show was still opened once.
  for (const auto& [name, times] : service.opened()) EXPECT_EQ(times, 1) << name;
  EXPECT_EQ(boxed.err.find("Opening Google Maps search directly"), std::string::npos) << boxed.err;
  EXPECT_NE(boxed.err.find("Covering the area 10,20,10.15,20.5: 2 map cells planned.\n"), std::string::npos)
      << boxed.err;
  const auto cells = cell_lines(boxed.err);
  ASSERT_EQ(cells.size(), 2u) << boxed.err;
  // The box is 0.5 degrees wide, so its halves have their centres at 20.125 and 20.375. A zoom 12
  // view spans about 0.309 degrees, twice that of zoom 13, so the two overlap from about 20.22 to
  // 20.28. Forty characters end just before the listing count, which is left open.
  EXPECT_EQ(cells[0].substr(0, 40), "Cell 1/2 (10.075000,20.125000 zoom 12): ");
  EXPECT_EQ(cells[1].substr(0, 40), "Cell 2/2 (10.075000,20.375000 zoom 12): ");
  EXPECT_EQ(last_line(boxed.err), "Extraction completed. Saved 30 new leads over 2 map cells.");

  // The same area again: every listing is known now.
  const auto again = run_cli(joined({"maps", "bakery", "--area", BOX}, common_options(service, folder)));
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(last_line(again.err), "Extraction completed. Saved 0 new leads over 2 map cells.");

  // A typed location names the leads; Max Leads counts listings over every cell.
  test::TempFolder other;
  // Uses the other folder's database: in the first one all 30 listings are already known, and none
  // could count as a new lead.
  const auto bounded =
      run_cli(joined({"maps", "bakery", "Old Town", "--area", BOX, "--max", "4"}, common_options(service, other)));
  ASSERT_EQ(bounded.exit_code, 0) << bounded.err;
  const auto few = json_lines(bounded.out);
  ASSERT_EQ(few.size(), 4u) << bounded.err;
  EXPECT_EQ(few[0]["location"], "Old Town");
  EXPECT_NE(bounded.err.find("Max Leads reached with 4 listings; no further map cell is searched.\n"),
            std::string::npos)
      << bounded.err;
  // The first cell alone yields the four listings allowed, so the second gets no line.
  EXPECT_EQ(cell_lines(bounded.err).size(), 1u) << bounded.err;
}

TEST(CliMapsArea, ACellThatCannotBeSearchedCostsOnlyItselfAndIsCounted) {
  test::TempFolder folder;
  // All six lie west of longitude 20.20, while the second cell's view begins at about 20.22. Only
  // the first cell shows them, so losing the second costs no lead.
  test::FixtureMapArea service(test::businesses_in(10.01, 20.01, 10.14, 20.20, 6));
  service.fail_view_search(2);
  service.serve();
  const auto result = run_cli(joined({"maps", "bakery", "--area", BOX}, common_options(service, folder)));
  // A failed cell does not fail the run: the exit code stays 0 and the loss is told in the last
  // line, where the failed cell is left out of the cells covered.
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.err.find("Cell 2/2 failed: net::ERR_CONNECTION_REFUSED"), std::string::npos) << result.err;
  EXPECT_EQ(json_lines(result.out).size(), 6u) << result.err;
  EXPECT_EQ(last_line(result.err),
            "Extraction completed. Saved 6 new leads over 1 map cell. 1 map cell could not be searched.");
}

TEST(CliMapsArea, WithQueriesEachQuerysAreaIsCoveredInTurn) {
  test::TempFolder folder;
  auto businesses = test::businesses_in(39.96, -75.07, 40.04, -74.93, 8);
  for (auto business : test::businesses_in(50.96, 9.93, 51.04, 10.07, 8)) {
    // The size is read before the push, so the second batch is named Shop9 to Shop16, counting on
    // from the eight already there.
    business.name = "Shop" + std::to_string(businesses.size() + 1);
    businesses.push_back(business);
  }
  test::FixtureMapArea service(businesses);
  service.view_for("/maps/search/plumber+Springfield", VIEW_LATITUDE, VIEW_LONGITUDE, VIEW_ZOOM);
  service.view_for("/maps/search/plumber+Kassel", 51.0, 10.0, 13);
  service.serve();
  const auto queries = folder / "queries.txt";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the command reads it. A tab parts keyword from location.
  std::ofstream(queries) << "plumber\tSpringfield\nplumber\tKassel\n";

  const auto result =
      run_cli(joined({"maps", "--queries", queries.string(), "--cover"}, common_options(service, folder)));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::map<std::string, int> by_location;
  for (const auto& lead : json_lines(result.out)) ++by_location[lead["location"].get<std::string>()];
  EXPECT_EQ(by_location, (std::map<std::string, int>{{"Kassel", 8}, {"Springfield", 8}}));
  const auto first = result.err.find("Query 1/2: plumber in Springfield\n");
  const auto second = result.err.find("Query 2/2: plumber in Kassel\n");
  EXPECT_LT(first, second) << result.err;
  EXPECT_NE(result.err.find("The map shows plumber Kassel at 51.000000,10.000000 zoom 13.\n"), std::string::npos)
      << result.err;
  // Each query's view shows 8 listings, far below 120, so neither is split: one cell for each
  // query, two in all.
  EXPECT_EQ(last_line(result.err), "Extraction completed. Saved 16 new leads over 2 queries and 2 map cells.");
}

// Each case breaks one rule of the options and must end with exit code 2 and its message. No
// service is started and no origin is given, as the refusal has to come first.
TEST(CliMapsArea, RefusesBadAreasBeforeAnyBrowserStarts) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    // A part of the expected error text, looked for anywhere in the error output.
    std::string message;
  };
  // The limits are probed from just outside: 86 against latitude 85, 50001 against 50000. The box
  // of 15 by 20 degrees is well formed but needs too many cells. No q.txt is written, so its case
  // must be refused for its options and not for a missing file.
  const Case cases[] = {
      {{"maps", "plumber", "--area", "40.9,-74.0,40.7,-73.9"}, 2, "The area's south must lie below its north."},
      {{"maps", "plumber", "--area", "40.7,-74.0,north,-73.9"}, 2, "Give the area as four numbers"},
      {{"maps", "plumber", "--area", "86,-74.0,87,-73.9"}, 2, "beyond latitude 85"},
      {{"maps", "plumber", "--around", "40.7,-74.0", "--radius-km", "0"}, 2, "number of kilometres above 0"},
      {{"maps", "plumber", "--around", "forty,-74.0", "--radius-km", "5"}, 2, "Give the centre as two numbers"},
      {{"maps", "plumber", "--area", "30,-100,45,-80"}, 2, "This area needs 5070 map cells"},
      {{"maps", "plumber", "--area", "1,2,3,4", "--around", "1,2", "--radius-km", "1"}, 2, "not both"},
      {{"maps", "plumber", "Leeds", "--cover", "--area", "1,2,3,4"}, 2, "without --area or --around"},
      {{"maps", "plumber", "--around", "1,2"}, 2, "--around and --radius-km go together"},
      {{"maps", "plumber", "--radius-km", "3"}, 2, "--around and --radius-km go together"},
      {{"maps", "--queries", "q.txt", "--area", "1,2,3,4"}, 2, "--queries combines with --cover"},
      {{"maps", "--area", "1,2,3,4"}, 2, "expected KEYWORD [LOCATION]"},
      {{"maps", "plumber", "Leeds", "--cover", "--max", "50001"}, 2, "--max takes a whole number from 1 to 50000"},
  };
  for (const auto& c : cases) {
    const auto result = run_cli(c.args);
    EXPECT_EQ(result.exit_code, c.exit_code) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    // Nothing ran: no search line, no lead.
    EXPECT_EQ(result.err.find("Opening"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("Covering"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

TEST(CliMapsArea, ALocationTheServiceShowsNoViewForFailsTheRunWithWhatToDo) {
  test::TempFolder folder;
  // The service does hold businesses, but view_for is not called, so what is lacking is the view
  // and not the listings. The arguments are valid, hence exit code 1 and not 2.
  test::FixtureMapArea service(businesses_in_the_view(3));
  service.serve();
  const auto result = run_cli(joined({"maps", "plumber", "Nowhere", "--cover"}, common_options(service, folder)));
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(last_line(result.err),
            "Extraction failed: The map service showed no map view for \"plumber Nowhere\" (its address names no "
            "@LAT,LNG,ZOOMz), so the area to cover is not known. Give the area as a box or as a centre and a radius "
            "instead.");
}

// A box of three cells, the second of whose searches the service holds until told, so the test
// surely acts while the run is at that cell.
class CliMapsAreaHeldCell : public ::testing::Test {
 protected:
  void SetUp() override {
    service.hold_view_search(2);
    service.serve();
  }
  // Runs before the members are destroyed, so a test that ended early does not leave a search held
  // while the service is taken down.
  ~CliMapsAreaHeldCell() override { service.release_held_search(); }

  std::vector<std::string> args() const {
    return joined({"maps", "bakery", "--area", "10,20,10.15,20.75"}, common_options(service, folder));
  }

  test::TempFolder folder;
  // Forty in the first cell, five in each of the others.
  test::FixtureMapArea service{joined_businesses()};

 private:
  // Forty in the first cell's view, five in each of the others, none in two views.
  static std::vector<test::FixtureBusiness> joined_businesses() {
    // With centres a quarter degree apart, the views reach from about 19.97 to 20.28, 20.22 to
    // 20.53 and 20.47 to 20.78. The batches at 20.01 to 20.20, 20.30 to 20.45 and 20.55 to 20.74
    // keep clear of the overlaps.
    auto businesses = test::businesses_in(10.01, 20.01, 10.14, 20.20, 40);
    for (const auto& more :
         {test::businesses_in(10.01, 20.30, 10.14, 20.45, 5), test::businesses_in(10.01, 20.55, 10.14, 20.74, 5)}) {
      for (auto business : more) {
        // Continues the numbering over both batches: Shop41 to Shop45, then Shop46 to Shop50.
        business.name = "Shop" + std::to_string(businesses.size() + 1);
        businesses.push_back(business);
      }
    }
    return businesses;
  }
};

TEST_F(CliMapsAreaHeldCell, TheFirstCtrlCEndsCollectionAtTheCellInHandAndTheSecondStopsTheDetailPages) {
  test::RunningCli cli(args());
  // A second search means that the first cell is finished and its 40 listings are in hand.
  wait_until([&] { return service.view_searches() >= 2; }, "the second cell's search");
  cli.interrupt();
  // The press must be taken before the search is released; otherwise the cell could end normally
  // and the run move on to the third.
  wait_until([&] { return cli.interrupt_delivered(); }, "the first press to be taken");
  service.release_held_search();
  // Waits until the detail pages are under way, so that the second press meets that stage and not
  // the end of the collection.
  wait_until([&] { return cli.err().find("Extracting 2/") != std::string::npos; }, "the detail pages");
  cli.interrupt();
  wait_until([&] { return cli.interrupt_delivered(); }, "the second press to be taken");

  EXPECT_EQ(cli.wait_for_exit(), 0) << cli.err();
  const std::string err = cli.err();
  // The cell in hand ends without its listings; the third is never searched.
  EXPECT_NE(err.find("Collection stopped with 0 listings. Processing collected listings...\n"), std::string::npos)
      << err;
  EXPECT_EQ(service.view_searches(), 2);
  EXPECT_EQ(err.find("Cell 3/3"), std::string::npos) << err;
  EXPECT_NE(err.find("Opening 40 business detail pages...\n"), std::string::npos) << err;
  EXPECT_NE(err.find("Detail extraction stop requested. Saving completed results and ending safely.\n"),
            std::string::npos)
      << err;
  // How many pages were finished before the stop depends on timing, so the number is read from the
  // output and only bounded: fewer than the 40 opened.
  const std::size_t saved = json_lines(cli.out()).size();
  EXPECT_LT(saved, 40u);
  EXPECT_EQ(last_line(err), "Detail extraction stopped early. Extraction completed. Saved " + std::to_string(saved) +
                                " new leads over 2 map cells.");
}

TEST_F(CliMapsAreaHeldCell, ABrowserKilledWhileACellIsSearchedIsStartedAgainAndTheCellSearchedOnceMore) {
  test::RunningCli cli(args());
  wait_until([&] { return service.view_searches() >= 2; }, "the second cell's search");
  int browser = 0;
  // Polls until the browser process is found; 0 stands for none yet, and the lambda leaves the id
  // in the variable for the kill below.
  wait_until([&] { return (browser = test::browser_of(cli.pid())) != 0; }, "the browser");
  // The browser has to be gone before the search is released, or it could still receive the answer
  // and the cell would not fail.
  EXPECT_TRUE(test::kill_and_wait_until_gone({browser}));
  service.release_held_search();

  EXPECT_EQ(cli.wait_for_exit(), 0) << cli.err();
  const std::string err = cli.err();
  EXPECT_NE(err.find("Cell 2/3 failed: "), std::string::npos) << err;
  EXPECT_NE(err.find(" The browser was restarted; the run goes on.\n"), std::string::npos) << err;
  const auto cells = cell_lines(err);
  // Three lines for three cells: the failed try at the second is worded differently and does not
  // match, so its line here comes from the repeated search.
  ASSERT_EQ(cells.size(), 3u) << err;
  EXPECT_EQ(cells[1].substr(0, 9), "Cell 2/3 ");
  // 40 + 5 + 5: the first cell's listings outlive the restart and the second cell's are not lost.
  EXPECT_EQ(json_lines(cli.out()).size(), 50u) << err;
  EXPECT_EQ(last_line(err), "Extraction completed. Saved 50 new leads over 3 map cells.");
  wait_until([&] { return test::group_is_gone(browser); }, "the killed browser's process group to go");
}

}  // namespace
}  // namespace ft
