#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "../support/loopback_server.h"
#include "../support/postgres_server.h"
#include "../support/scoped_environment.h"
#include "../support/temp_folder.h"
#include "cli_runner.h"
#include "store/open_database.h"

namespace ft::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::filesystem::path AGENCY = std::filesystem::path(FT_TEST_DATA_DIR) / "sites" / "agency";

PostgresServer& server() { return PostgresServer::instance(); }

// A job saves into the shared store named by --db or by the variable, and the store reads back.
TEST(SharedStore, AScanSavesIntoTheServerNamedByDbOrTheVariable) {
  LoopbackServer site;
  site.serve_folder(AGENCY);
  site.start();
  TempFolder folder;
  const auto list = folder / "websites.txt";
  std::ofstream(list) << site.url("/") << "\n";

  const std::string by_option = server().fresh_database_url();
  const auto scanned = run_cli({"scan-list", list.string(), "--db", by_option});
  EXPECT_EQ(scanned.exit_code, 0) << scanned.err;
  EXPECT_EQ(open_database(by_option)->get_scans().size(), 1u);

  const std::string by_variable = server().fresh_database_url();
  ScopedEnvironment environment;
  environment.set("FERNTRACE_DATABASE_URL", by_variable);
  const auto again = run_cli({"scan-list", list.string()});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(open_database(by_variable)->get_scans().size(), 1u);
  const auto runs = run_cli({"runs"});
  EXPECT_EQ(runs.exit_code, 0) << runs.err;
  EXPECT_THAT(runs.out, HasSubstr("website_scan"));
  for (const auto& output : {scanned.out, scanned.err, again.out, again.err, runs.out, runs.err}) {
    EXPECT_THAT(output, Not(HasSubstr(server().password())));
  }
}

// The operator mistyped the password or the port: exit 2, the server and database named, the
// password nowhere.
TEST(SharedStore, AServerThatRefusesTheLoginOrCannotBeReachedIsRefusedInput) {
  const std::string database = server().create_database();
  const std::string secret = "n0t-the-Password";
  const std::string cases[] = {
      server().url(database, PostgresServer::USER, secret),
      "postgresql://" + std::string(PostgresServer::USER) + ":" + secret + "@127.0.0.1:1/" + database,
  };
  for (const auto& url : cases) {
    for (const bool through_variable : {false, true}) {
      SCOPED_TRACE(through_variable ? "FERNTRACE_DATABASE_URL" : "--db");
      ScopedEnvironment environment;
      environment.set("FERNTRACE_DATABASE_URL", through_variable ? std::optional(url) : std::nullopt);
      const auto result = through_variable ? run_cli({"runs"}) : run_cli({"runs", "--db", url});
      EXPECT_EQ(result.exit_code, 2) << result.err;
      EXPECT_THAT(result.err, HasSubstr("127.0.0.1"));
      EXPECT_THAT(result.err, HasSubstr(database));
      EXPECT_THAT(result.err + result.out, Not(HasSubstr(secret)));
    }
  }
  const auto export_refused = run_cli({"export", "--table", "leads", "--format", "csv", "--db", cases[0]});
  EXPECT_EQ(export_refused.exit_code, 2);
  EXPECT_THAT(export_refused.err, Not(HasSubstr(secret)));
}

}  // namespace
}  // namespace ft::test
