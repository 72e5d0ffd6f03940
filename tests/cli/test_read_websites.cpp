/*
 * Runs the read-websites command through run_cli and compares its exit status, standard output and
 * standard error with what is expected. A file that can be read gives status 0, its websites on
 * standard output and nothing on standard error. A refused file gives status 2, an exact message
 * on standard error and no output. The inputs come from the test data folder, and the tests share
 * no state.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cli_runner.h"

namespace ft::test {
namespace {

using ::testing::HasSubstr;

const std::string FIXTURES = FT_TEST_DATA_DIR;

TEST(ReadWebsitesCommand, PrintsOneAddressPerLineInFileOrder) {
  std::ifstream expected_file(FIXTURES + "/workbooks/websites.expected.txt");
  std::ostringstream expected;
  expected << expected_file.rdbuf();
  // One expected file serves both workbook formats, so the XLSX and the XLS must give the same
  // bytes in the same order.
  for (const char* name : {"websites-shared-strings.xlsx", "websites.xls"}) {
    auto result = run_cli({"read-websites", FIXTURES + "/workbooks/" + name});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, expected.str()) << name;
    EXPECT_TRUE(result.err.empty());
  }
}

TEST(ReadWebsitesCommand, RefusalsAndFailuresUseTheirExitStatus) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  };
  // The first three rows show that a missing path, an empty one and a folder all get the same
  // message. The program's own binary does exist, so it gets past that check and is refused for
  // its type instead. Each row needs a second argument, because the loop prints args[1] to name a
  // failing case.
  const Case cases[] = {
      {{"read-websites", FIXTURES + "/files/missing.txt"}, 2, "Select an existing website list file.\n"},
      {{"read-websites", ""}, 2, "Select an existing website list file.\n"},
      {{"read-websites", FIXTURES + "/workbooks"}, 2, "Select an existing website list file.\n"},
      {{"read-websites", FT_CLI_PATH}, 2, "Supported file types are TXT, CSV, XLSX, and XLS.\n"},
      // A file that cannot be read as what it should be is refused like any other bad input.
      {{"read-websites", FIXTURES + "/workbooks/damaged.xlsx"},
       2,
       "Cannot read " + FIXTURES + "/workbooks/damaged.xlsx: it is damaged or not a zip file (Not a zip archive)\n"},
      {{"read-websites", FIXTURES + "/workbooks/xls/password.xls"},
       2,
       "Cannot read " + FIXTURES +
           "/workbooks/xls/password.xls: the workbook is protected by a password; save it without one and pick it "
           "again\n"},
      {{"read-websites", FIXTURES + "/workbooks/xls/biff4.xls"},
       2,
       "Cannot read " + FIXTURES +
           "/workbooks/xls/biff4.xls: the workbook is in the format of Excel 4.0 or earlier, which cannot be read; "
           "save it as XLSX or XLS in the spreadsheet program and pick it again\n"},
      {{"read-websites", FIXTURES + "/workbooks/xls/word-document.xls"},
       2,
       "Cannot read " + FIXTURES +
           "/workbooks/xls/word-document.xls: it is not an Excel workbook (its compound file holds no workbook "
           "stream)\n"},
      {{"read-websites", FIXTURES + "/files/latin1.csv"},
       2,
       "Cannot read " + FIXTURES +
           "/files/latin1.csv: it is not UTF-8 text (line 2); save it as CSV UTF-8 and try again\n"},
      {{"read-websites", FIXTURES + "/files/too-wide.csv"},
       2,
       "Cannot read " + FIXTURES + "/files/too-wide.csv: line 2 has 2 fields, but line 1 has 1\n"},
  };
  for (const auto& c : cases) {
    auto result = run_cli(c.args);
    EXPECT_EQ(result.exit_code, c.exit_code) << c.args[1];
    EXPECT_EQ(result.err, c.err) << c.args[1];
    EXPECT_TRUE(result.out.empty()) << c.args[1];
  }
}

TEST(ReadWebsitesCommand, NeedsExactlyOneFile) {
  // No file and two files are the nearest wrong counts on either side of one.
  for (const auto& args :
       {std::vector<std::string>{"read-websites"}, std::vector<std::string>{"read-websites", "a.txt", "b.txt"}}) {
    auto result = run_cli(args);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_THAT(result.err, HasSubstr("usage: ferntrace-cli read-websites FILE"));
  }
}

}  // namespace
}  // namespace ft::test
