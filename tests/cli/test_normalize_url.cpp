/*
 * Runs the normalize-url command with addresses as arguments or on standard input and compares
 * exit code and output, where each address keeps a line of its own, so results can be matched to
 * inputs by position.
 */
#include <gtest/gtest.h>

#include "cli_runner.h"

namespace ft::test {
namespace {

TEST(CliNormalizeUrl, EachArgumentGivesOneLineAndInvalidOnesAnEmptyLine) {
  const CliResult result = run_cli({"normalize-url", "Example.com", "not a host", "localhost:080/A#top"});
  EXPECT_EQ(result.exit_code, 0);
  // The invalid host leaves its line empty without changing the exit code. In the last address the
  // port 080 becomes 80 and the fragment is dropped.
  EXPECT_EQ(result.out, "https://example.com/\n\nhttps://localhost:80/A\n");
  EXPECT_TRUE(result.err.empty());
}

TEST(CliNormalizeUrl, ReadsStandardInputLineByLineWhenGivenNoArguments) {
  // CRLF line ends, an empty line, a last line without a line end, and a non-ASCII host
  const CliResult result = run_cli({"normalize-url"}, "b\u00FCcher.de\r\n\ninfo@example.com\nhttp://[::1]:8080/x");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "https://xn--bcher-kva.de/\n\n\nhttp://[::1]:8080/x\n");

  // No input at all gives no output, unlike an empty line, which gives an empty line.
  const CliResult empty = run_cli({"normalize-url"}, "");
  EXPECT_EQ(empty.exit_code, 0);
  EXPECT_EQ(empty.out, "");
}

TEST(CliNormalizeUrl, HelpAndUnknownOptions) {
  const CliResult help = run_cli({"normalize-url", "--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("normalize-url [URL...]"), std::string::npos);

  const CliResult unknown = run_cli({"normalize-url", "--fast", "example.com"});
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_TRUE(unknown.out.empty());
  EXPECT_NE(unknown.err.find("unknown option --fast"), std::string::npos);
}

}  // namespace
}  // namespace ft::test
