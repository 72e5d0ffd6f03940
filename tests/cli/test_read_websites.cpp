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
  const Case cases[] = {
      {{"read-websites", FIXTURES + "/files/missing.txt"}, 2, "Select an existing website list file.\n"},
      {{"read-websites", ""}, 2, "Select an existing website list file.\n"},
      {{"read-websites", FIXTURES + "/workbooks"}, 2, "Select an existing website list file.\n"},
      {{"read-websites", FT_CLI_PATH}, 2, "Supported file types are TXT, CSV, XLSX, and XLS.\n"},
      {{"read-websites", FIXTURES + "/workbooks/damaged.xlsx"},
       1,
       "Cannot read " + FIXTURES + "/workbooks/damaged.xlsx: it is damaged or not a zip file (Not a zip archive)\n"},
  };
  for (const auto& c : cases) {
    auto result = run_cli(c.args);
    EXPECT_EQ(result.exit_code, c.exit_code) << c.args[1];
    EXPECT_EQ(result.err, c.err) << c.args[1];
    EXPECT_TRUE(result.out.empty()) << c.args[1];
  }
}

TEST(ReadWebsitesCommand, NeedsExactlyOneFile) {
  for (const auto& args :
       {std::vector<std::string>{"read-websites"}, std::vector<std::string>{"read-websites", "a.txt", "b.txt"}}) {
    auto result = run_cli(args);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_THAT(result.err, HasSubstr("usage: ferntrace-cli read-websites FILE"));
  }
}

}  // namespace
}  // namespace ft::test
