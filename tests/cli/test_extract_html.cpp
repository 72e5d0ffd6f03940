/*
 * Runs the extract-html command through run_cli on a stored page and on text piped to standard
 * input, and compares exit code, output and error text. Good input gives exit code 0 and one JSON
 * line; a missing file or wrong words give 2 and a message.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli_runner.h"

namespace ft::test {
namespace {

const std::string FIXTURE = std::string(FT_TEST_DATA_DIR) + "/web/contact_page.html";

TEST(CliExtractHtml, PrintsTheContactsOfAFileAsOneJsonObject) {
  auto result = run_cli({"extract-html", FIXTURE, "--base", "https://northwind-bakery.example/contact"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // The whole line is compared, so the order inside each list counts too: "(" sorts before "+",
  // which puts the (020) number first.
  EXPECT_EQ(result.out,
            "{\"emails\":[\"catering@northwind-bakery.example\",\"help@northwind-bakery.example\","
            "\"orders@northwind-bakery.example\",\"press@northwind-bakery.example\","
            "\"wholesale@northwind-bakery.example\"],"
            "\"phones\":[\"(020) 7946 0959\",\"+44 20 7946 0958\"],"
            "\"social_links\":[\"https://instagram.com/northwindbakery/\","
            "\"https://uk.linkedin.com/company/northwind-bakery\",\"https://www.facebook.com/northwindbakery\"]}\n");
}

TEST(CliExtractHtml, ReadsStandardInputAndResolvesAgainstTheBase) {
  // A relative link replaces the last path segment of the base, so about against /acme becomes
  // /about.
  auto relative =
      run_cli({"extract-html", "-", "--base", "https://www.facebook.com/acme"}, "<a href='about'>About</a>");
  EXPECT_EQ(relative.exit_code, 0) << relative.err;
  EXPECT_EQ(relative.out, "{\"emails\":[],\"phones\":[],\"social_links\":[\"https://www.facebook.com/about\"]}\n");

  auto empty = run_cli({"extract-html", "-"}, "");
  EXPECT_EQ(empty.exit_code, 0) << empty.err;
  EXPECT_EQ(empty.out, "{\"emails\":[],\"phones\":[],\"social_links\":[]}\n");
}

TEST(CliExtractHtml, KeepsInvalidUtf8OutOfTheJson) {
  // The byte FF cannot occur in UTF-8; the output must hold U+FFFD, the bytes EF BF BD, in its
  // place.
  auto result = run_cli({"extract-html", "-"}, "<a href='https://x.com/\xFF'>x</a>");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "{\"emails\":[],\"phones\":[],\"social_links\":[\"https://x.com/\xEF\xBF\xBD\"]}\n");
}

TEST(CliExtractHtml, RefusesAMissingFileAndWrongWords) {
  auto missing = run_cli({"extract-html", "/nonexistent/page.html"});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_EQ(missing.err, "Cannot read the HTML file \"/nonexistent/page.html\".\n");
  EXPECT_TRUE(missing.out.empty());

  auto no_file = run_cli({"extract-html"});
  EXPECT_EQ(no_file.exit_code, 2);
  EXPECT_NE(no_file.err.find("usage: ferntrace-cli extract-html FILE [--base URL]"), std::string::npos);

  // The file itself is readable here, so the refusal can come only from the option.
  auto unknown = run_cli({"extract-html", FIXTURE, "--limit", "3"});
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_NE(unknown.err.find("unknown option --limit"), std::string::npos);
}

}  // namespace
}  // namespace ft::test
