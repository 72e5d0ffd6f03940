/*
 * Runs the program with missing, unknown or unsuitable words and checks the exit code together
 * with the stream that carries the text. Help exits with 0 and prints its usage on stdout, whereas
 * the refusals here exit with 2 and explain themselves on stderr.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/temp_folder.h"
#include "cli_runner.h"

namespace ft::test {
namespace {

TEST(CliConventions, HelpSucceedsAndUnknownWordsAreRefusedWithUsage) {
  auto help = run_cli({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("usage: ferntrace-cli"), std::string::npos);

  auto none = run_cli({});
  EXPECT_EQ(none.exit_code, 2);
  EXPECT_NE(none.err.find("usage:"), std::string::npos);

  auto unknown = run_cli({"no-such-subcommand"});
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_NE(unknown.err.find("unknown subcommand"), std::string::npos);
  EXPECT_TRUE(unknown.out.empty());
}

TEST(CliConventions, AFolderWhereAFileIsExpectedIsRefused) {
  TempFolder folder;
  const std::string dir = folder.path().string();
  const std::string db = (folder / "leads.db").string();
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // Whole texts are compared, so one extra line on stderr fails the case. scan-list has a wording
  // of its own that does not name the folder.
  const Case cases[] = {
      {{"extract-html", dir}, "Cannot read the HTML file \"" + dir + "\": it is a folder.\n"},
      {{"collect-links", dir, "--base", "http://shop.test/"},
       "Cannot read the HTML file \"" + dir + "\": it is a folder.\n"},
      {{"robots", "http://127.0.0.1/list", "--rules", dir},
       "Cannot read the robots.txt rules file \"" + dir + "\": it is a folder.\n"},
      {{"scan-list", dir, "--db", db}, "Select an existing website list file.\n"},
  };
  // An empty stdout matters too: a caller piping the output must not take a refusal for a result.
  for (const Case& c : cases) {
    const CliResult result = run_cli(c.args);
    EXPECT_EQ(result.exit_code, 2) << c.args[0];
    EXPECT_EQ(result.err, c.err) << c.args[0];
    EXPECT_EQ(result.out, "") << c.args[0];
  }
}

}  // namespace
}  // namespace ft::test
