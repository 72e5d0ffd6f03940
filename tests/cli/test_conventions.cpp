#include <gtest/gtest.h>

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

}  // namespace
}  // namespace ft::test
