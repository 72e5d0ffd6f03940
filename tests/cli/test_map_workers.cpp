/*
 * Checks the queue between two commands: enqueue stores map queries as a run, and a separate
 * worker process takes them up and searches them. The fixture's service plays the map site, and
 * the store at db_path is what the two processes share. The test reads the worker's output and
 * then the tables, first for a run that succeeds and then for one whose query fails.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "../maps/fixture_map_service.h"
#include "../support/child_processes.h"
#include "../support/temp_folder.h"
#include "cli_runner.h"
#include "job_output.h"
#include "store/sqlite_connection.h"

namespace ft::test {
namespace {

using ::testing::HasSubstr;

// Gives the first column of the first row as text, or "" when the query returns no row.
std::string single_value(const std::filesystem::path& db_path, const std::string& sql) {
  sqlite::Connection connection(db_path);
  sqlite::Statement select = connection.prepare(sql);
  return select.step() ? std::string(select.column_text(0)) : "";
}

class MapWorkers : public ::testing::Test {
 protected:
  void serve_towns(const std::vector<std::string>& towns) {
    for (const auto& town : towns) {
      service.search_results_for("/maps/search/books+" + town,
                                 {{"/maps/place/" + town + "A/@1,2", "/maps/place/" + town + "B/@1,2"}});
      for (const char* shop : {"A", "B"}) {
        service.place(town + shop,
                      listing_page(town + shop + " Books", "http://127.0.0.1:9/" + town + shop, "+44 " + town + shop));
      }
    }
  }
  std::vector<std::string> with_db(std::vector<std::string> args) const {
    args.insert(args.end(), {"--db", db_path.string()});
    return args;
  }
  // Each call overwrites the queries file and adds a new run to the same store. The service's
  // origin is passed here and not to the worker, which finds it with the queued run.
  CliResult enqueue(const std::string& queries) const {
    std::ofstream(queries_file) << queries;
    return run_cli(with_db({"enqueue", "maps", "--queries", queries_file.string(), "--max", "2", "--no-enrich",
                            "--fast", "--maps-origin", service.origin()}));
  }

  TempFolder folder;
  FixtureMapService service;
  std::filesystem::path db_path = folder / "leads.db";
  std::filesystem::path queries_file = folder / "queries.txt";
};

TEST_F(MapWorkers, AMapsWorkerSearchesQueuedQueriesHeadlessAndAConsentPageFailsItsQuery) {
  serve_towns({"Leeds", "York", "Hull"});
  service.serve_places();
  ASSERT_EQ(enqueue("books\tLeeds\nbooks\tYork\n").exit_code, 0);

  // With --until-empty the worker ends once the queue is empty; run_cli waits for that exit.
  const CliResult worked = run_cli(with_db({"worker", "--kinds", "websites,maps", "--until-empty"}));
  ASSERT_EQ(worked.exit_code, 0) << worked.err;
  std::set<std::string> names;
  for (const auto& lead : json_lines(worked.out)) names.insert(lead["name"].get<std::string>());
  EXPECT_EQ(names, (std::set<std::string>{"LeedsA Books", "LeedsB Books", "YorkA Books", "YorkB Books"}));
  // The set above would hide a lead printed twice, so the number of stored rows is checked as
  // well.
  EXPECT_EQ(single_value(db_path, "SELECT COUNT(*) FROM leads"), "4");
  EXPECT_EQ(single_value(db_path, "SELECT state FROM job_runs WHERE id = 1"), "finished");
  EXPECT_EQ(single_value(db_path, "SELECT COUNT(*) FROM job_items WHERE state = 'done' AND outcome = 'searched'"), "2");

  // Nobody can answer a consent page in a headless browser: the query fails with its message.
  service.ask_for_consent(FixtureMapService::Consent::always);
  // The second call in the same store makes run 2, which holds the single Hull query, so the
  // selects below match one row.
  ASSERT_EQ(enqueue("books\tHull\n").exit_code, 0);
  const CliResult refused = run_cli(with_db({"worker", "--kinds", "maps", "--until-empty"}));
  // The worker did its job even though the query failed, so it exits with 0, and the run counts as
  // finished with a failed item in it.
  EXPECT_EQ(refused.exit_code, 0) << refused.err;
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(single_value(db_path, "SELECT state FROM job_items WHERE run_id = 2"), "failed");
  EXPECT_THAT(single_value(db_path, "SELECT last_error FROM job_items WHERE run_id = 2"),
              HasSubstr("The map service asked for consent"));
  EXPECT_EQ(single_value(db_path, "SELECT state FROM job_runs WHERE id = 2"), "finished");
  EXPECT_TRUE(live_children().empty());
}

}  // namespace
}  // namespace ft::test
