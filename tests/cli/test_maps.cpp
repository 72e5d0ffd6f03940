#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "cli_runner.h"
#include "../maps/fixture_map_service.h"
#include "../support/temp_folder.h"

namespace ft {
namespace {

using test::run_cli;

TEST(CliMaps, PrintsEachSavedLeadAsAJsonLineAndTheLogOnStderr) {
  test::TempFolder folder;
  test::FixtureMapService service;
  service.search_results({{"/maps/place/Corner/@51.5,-0.12", "/maps/place/Harbour/@50.1,-5.5"}});
  service.place("Corner", test::listing_page("Corner Books", "", "+44 20 1"));
  service.place("Harbour", test::listing_page("Harbour Books", "", "+44 20 2"));
  service.serve_places();
  const auto db = (folder / "leads.db").string();
  const std::vector<std::string> args{"maps", " books ", "London", "--max", "2", "--no-enrich", "--headless",
                                      "--fast", "--maps-origin", service.origin(), "--db", db};

  const auto first = run_cli(args);
  EXPECT_EQ(first.exit_code, 0) << first.err;
  std::istringstream lines(first.out);
  std::vector<nlohmann::ordered_json> leads;
  for (std::string line; std::getline(lines, line);) leads.push_back(nlohmann::ordered_json::parse(line));
  ASSERT_EQ(leads.size(), 2u) << first.out;
  EXPECT_EQ(leads[0].begin().key(), "name");
  EXPECT_EQ(leads[0]["name"], "Corner Books");
  EXPECT_EQ(leads[0]["keyword"], "books");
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

TEST(CliMaps, AFailedSearchExitsWithOne) {
  test::TempFolder folder;
  const std::string origin = "http://127.0.0.1:" + std::to_string(test::closed_loopback_port());
  const auto result = run_cli({"maps", "books", "London", "--headless", "--fast", "--maps-origin", origin, "--db",
                               (folder / "leads.db").string()});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("Extraction failed: net::ERR_CONNECTION_REFUSED"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace ft
