/*
 * Covers the small directory subcommands that need no browser: building a directory address,
 * judging an address by robots.txt rules, and normalizing candidate rows. Inputs arrive as
 * arguments, as a temporary rules file, from a loopback server or on stdin. Results are compared
 * as parsed JSON, with a separate look at the raw text wherever the field order counts.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "cli_runner.h"
#include "ferntrace/settings.h"

namespace ft::test {
namespace {

using nlohmann::json;

TEST(CliDirectoryUrl, PrintsTheAddressOrTheRefusal) {
  const auto built = run_cli({"directory-url", "DesignRush", "United Kingdom", "SEO agencies"});
  EXPECT_EQ(built.exit_code, 0) << built.err;
  EXPECT_EQ(built.out, std::string(settings::DESIGNRUSH_ORIGIN) + "/agency/search-engine-optimization/uk\n");

  // The message speaks of the country, so it is the second word that is refused here, not the
  // keyword.
  const auto refused = run_cli({"directory-url", "goodfirms", "united states", "seo"});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_EQ(refused.err, "Select a supported country or Global / All Countries.\n");
  EXPECT_TRUE(refused.out.empty());

  const auto missing = run_cli({"directory-url", "goodfirms"});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_NE(missing.err.find("usage:"), std::string::npos);
}

// A rules file that exists as long as the object does. The process id in its name separates test
// processes running side by side, and the counter separates objects within one process.
class RulesFile {
 public:
  explicit RulesFile(const std::string& content)
      : path_(std::filesystem::temp_directory_path() /
              ("robots-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++) + ".txt")) {
    // The temporary stream is closed at the end of the statement, so the content is on disk before
    // the program is started.
    std::ofstream(path_) << content;
  }
  ~RulesFile() { std::filesystem::remove(path_); }
  std::string path() const { return path_.string(); }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

TEST(CliRobots, JudgesALocalRulesFileWithTheGivenAgent) {
  RulesFile rules("User-agent: *\nDisallow: /private\n\nUser-agent: friendlybot\nAllow: /\n");
  const auto refused = run_cli({"robots", "https://dir.example.com/private/list", "--rules", rules.path()});
  // A disallowed address is still an answer, so the exit code is 0; 2 is kept for input that
  // cannot be judged.
  EXPECT_EQ(refused.exit_code, 0) << refused.err;
  EXPECT_EQ(json::parse(refused.out),
            json({{"allowed", false}, {"reason", "This URL is disallowed by the website's robots.txt rules"}}));
  // Comparing parsed objects ignores key order, so the raw start of the text pins it.
  EXPECT_EQ(refused.out.rfind("{\"allowed\":false,\"reason\":", 0), 0u) << refused.out;

  // "FriendlyBot/1.0" must match the group "friendlybot" despite its case and version; falling
  // back to the "*" group would disallow the address.
  const auto allowed = run_cli(
      {"robots", "https://dir.example.com/private/list", "--rules", rules.path(), "--agent", "FriendlyBot/1.0"});
  EXPECT_EQ(allowed.exit_code, 0) << allowed.err;
  EXPECT_EQ(json::parse(allowed.out), json({{"allowed", true}, {"reason", "Allowed by robots.txt"}}));

  const auto unreadable = run_cli({"robots", "https://dir.example.com/", "--rules", "/nonexistent/robots.txt"});
  EXPECT_EQ(unreadable.exit_code, 2);
  EXPECT_TRUE(unreadable.out.empty());

  const auto invalid = run_cli({"robots", "not a url", "--rules", rules.path()});
  EXPECT_EQ(invalid.exit_code, 2);
  EXPECT_EQ(invalid.err, "Enter a valid HTTP or HTTPS directory URL.\n");
}

TEST(CliRobots, AsksTheSitesRobotsFile) {
  httplib::Server server;
  server.Get("/robots.txt", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("User-agent: *\nDisallow: /hidden\n", "text/plain");
  });
  // Binding before the thread starts makes the port known here and lets the system choose a free
  // one.
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const std::string origin = "http://127.0.0.1:" + std::to_string(port);

  const auto hidden = run_cli({"robots", origin + "/hidden/page"});
  const auto open = run_cli({"robots", origin + "/open"});
  // The server is stopped and its thread joined before any check, so no failing check can leave a
  // joinable thread behind.
  server.stop();
  thread.join();

  EXPECT_EQ(hidden.exit_code, 0) << hidden.err;
  EXPECT_EQ(json::parse(hidden.out)["allowed"], false);
  EXPECT_EQ(json::parse(open.out), json({{"allowed", true}, {"reason", "Allowed by robots.txt"}}));
}

TEST(CliNormalizeCandidates, PrintsRowsInFieldOrder) {
  // Four candidates, of which "About Us" is dropped as no company: a maximum of 2 therefore gives
  // Acme and Beta, and the run without a maximum gives 3 rows.
  const json payload = {
      {"page_title", "SEO Agencies"},
      {"page_heading", "Top SEO Agencies"},
      {"results", json::array({{{"name", "Acme"}, {"website", "https://acme.com/?utm_source=dir"}},
                               {{"name", "About Us"}},
                               {{"name", "Beta"}, {"profile_url", "/company/beta"}},
                               {{"name", "Gamma"}}})},
  };
  const auto result =
      run_cli({"normalize-candidates", "--source-url", "https://www.goodfirms.co/list", "--max", "2"}, payload.dump());
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const json rows = json::parse(result.out);
  ASSERT_EQ(rows.size(), 2u);
  // The utm_source parameter is removed from the website.
  EXPECT_EQ(rows[0]["website"], "https://acme.com/");
  // The relative profile_url is resolved against the source address.
  EXPECT_EQ(rows[1]["source_url"], "https://www.goodfirms.co/company/beta");
  // Beta brings no category, so the page heading fills it in.
  EXPECT_EQ(rows[1]["category"], "Top SEO Agencies");
  EXPECT_EQ(result.out.rfind("[{\"provider\":\"goodfirms.co\",\"source_id\":", 0), 0u) << result.out;

  // A source address without a scheme is accepted as well.
  const auto keyword =
      run_cli({"normalize-candidates", "--source-url", "goodfirms.co", "--keyword", "PPC"}, payload.dump());
  ASSERT_EQ(keyword.exit_code, 0) << keyword.err;
  EXPECT_EQ(json::parse(keyword.out).size(), 3u);
  EXPECT_EQ(json::parse(keyword.out)[0]["keyword"], "PPC");
}

TEST(CliNormalizeCandidates, RefusesBadInput) {
  const auto not_json = run_cli({"normalize-candidates", "--source-url", "https://dir.example.com/"}, "{oops");
  EXPECT_EQ(not_json.exit_code, 2);
  EXPECT_EQ(not_json.err, "The candidate payload on standard input is not valid JSON.\n");

  const auto no_source = run_cli({"normalize-candidates"}, "{}");
  EXPECT_EQ(no_source.exit_code, 2);

  const auto zero = run_cli({"normalize-candidates", "--source-url", "https://dir.example.com/", "--max", "0"}, "{}");
  EXPECT_EQ(zero.exit_code, 2);

  // Valid JSON of another shape is not an error: it holds no candidates, so the result is an empty
  // list and exit code 0.
  const auto empty = run_cli({"normalize-candidates", "--source-url", "https://dir.example.com/"}, "[1, 2]");
  EXPECT_EQ(empty.exit_code, 0);
  EXPECT_EQ(empty.out, "[]\n");
}

}  // namespace
}  // namespace ft::test
