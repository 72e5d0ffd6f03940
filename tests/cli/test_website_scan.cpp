#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "../support/loopback_server.h"
#include "../support/temp_folder.h"
#include "cli_runner.h"
#include "damaged_store.h"
#include "job_output.h"
#include "running_cli.h"
#include "store/sqlite_database.h"

namespace ft::test {
namespace {

using test::lines_of;

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

const std::filesystem::path AGENCY = std::filesystem::path(FT_TEST_DATA_DIR) / "sites" / "agency";

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

// Polls until the condition holds; fails the test after a generous limit.
void wait_until(const std::function<bool()>& condition) {
  for (auto deadline = std::chrono::steady_clock::now() + 60s; !condition();) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the condition never held";
    std::this_thread::sleep_for(10ms);
  }
}

TEST(CollectLinksCommand, PrintsTheQueuedLinksOnePerLine) {
  auto all = run_cli({"collect-links", (AGENCY / "index.html").string(), "--base", "http://shop.test/start"});
  EXPECT_EQ(all.exit_code, 0) << all.err;
  std::vector<std::string> lines = lines_of(all.out);
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[0], "http://shop.test/contact");
  EXPECT_EQ(lines[1], "http://shop.test/about-us");
  EXPECT_EQ(lines[2], "http://shop.test/contact-us");
  EXPECT_EQ(lines.back(), "http://shop.test/impressum");

  auto limited =
      run_cli({"collect-links", "-", "--base", "http://shop.test/", "--limit", "2"}, file_text(AGENCY / "index.html"));
  EXPECT_EQ(limited.exit_code, 0) << limited.err;
  EXPECT_EQ(limited.out, "http://shop.test/contact\nhttp://shop.test/about-us\n");
}

TEST(CollectLinksCommand, RefusesMissingInput) {
  auto no_base = run_cli({"collect-links", (AGENCY / "index.html").string()});
  EXPECT_EQ(no_base.exit_code, 2);
  EXPECT_THAT(no_base.err, HasSubstr("--base"));
  auto no_file = run_cli({"collect-links", "/nonexistent/page.html", "--base", "http://shop.test/"});
  EXPECT_EQ(no_file.exit_code, 2);
  EXPECT_THAT(no_file.err, HasSubstr("/nonexistent/page.html"));
  auto bad_limit = run_cli({"collect-links", "-", "--base", "http://shop.test/", "--limit", "many"});
  EXPECT_EQ(bad_limit.exit_code, 2);
}

TEST(ScanSiteCommand, PrintsTheContactFindingsAsOneJsonObject) {
  LoopbackServer site;
  site.serve_folder(AGENCY);
  site.start();
  auto result = run_cli({"scan-site", site.origin()});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  ASSERT_EQ(lines_of(result.out).size(), 1u);
  auto findings = nlohmann::ordered_json::parse(result.out);
  std::vector<std::string> keys;
  for (const auto& item : findings.items()) keys.push_back(item.key());
  EXPECT_THAT(keys, ElementsAre("email", "phone", "phone_extra", "social_links", "contact_page", "scan_status",
                                "pages_scanned"));
  EXPECT_EQ(findings["scan_status"], "Contacts found");
  EXPECT_EQ(findings["pages_scanned"], 5);
  EXPECT_EQ(findings["contact_page"], site.url("/contact"));

  auto invalid = run_cli({"scan-site", "not a website"});
  EXPECT_EQ(invalid.exit_code, 0);
  EXPECT_EQ(nlohmann::json::parse(invalid.out)["scan_status"], "Invalid website");
}

class ScanListCommand : public ::testing::Test {
 protected:
  TempFolder folder;
  std::filesystem::path db_path = folder / "data" / "leads.db";
  std::filesystem::path list = folder / "websites.txt";
};

TEST_F(ScanListCommand, ScansTheListSavesEachRowAndReportsOnStderr) {
  LoopbackServer site;
  site.serve_folder(AGENCY);
  site.start();
  const std::string second = site.url("/?branch=2");
  write_file(list, "website\n" + site.origin() + "\n" + site.url("/") + "\n" + second + "\n");

  auto result = run_cli({"scan-list", list.string(), "--db", db_path.string()});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(lines_of(result.err),
              ElementsAre("Starting scan of 2 websites...", "Scanning 1/2: " + site.url("/"), "Scanning 2/2: " + second,
                          "Run 1: 2 websites with e-mails, 0 with phones only, 0 with nothing found, 0 failed.",
                          "Website scan completed: 2/2."));
  std::vector<std::string> rows = lines_of(result.out);
  ASSERT_EQ(rows.size(), 2u);
  auto first = nlohmann::ordered_json::parse(rows[0]);
  std::vector<std::string> keys;
  for (const auto& item : first.items()) keys.push_back(item.key());
  EXPECT_THAT(keys, ElementsAre("website", "email", "phone", "social_links", "contact_page", "status"));
  EXPECT_EQ(first["website"], site.url("/"));
  EXPECT_EQ(first["contact_page"], site.url("/contact"));
  EXPECT_EQ(first["status"], "Contacts found (5 pages scanned)");
  EXPECT_EQ(nlohmann::json::parse(rows[1])["website"], second);
  EXPECT_EQ(SqliteDatabase(db_path).get_scans().size(), 2u);
}

// The stored rows without the columns that differ from run to run.
std::vector<std::string> stored_scan_rows(const std::filesystem::path& db_path) {
  std::vector<std::string> rows;
  for (const Record& row : SqliteDatabase(db_path).get_scans()) {
    rows.push_back(row.text("website") + "|" + row.text("email") + "|" + row.text("phone") + "|" +
                   row.text("social_links") + "|" + row.text("contact_page") + "|" + row.text("status"));
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

TEST_F(ScanListCommand, SeveralJobsStoreAndPrintTheSameRowsAsOne) {
  std::vector<std::unique_ptr<LoopbackServer>> sites;
  std::string list_text;
  for (int i = 0; i < 6; ++i) {
    auto& site = *sites.emplace_back(std::make_unique<LoopbackServer>());
    site.page("/", "<p>desk@site" + std::to_string(i) + ".test</p><a href='/contact'>Contact</a>");
    site.page("/contact", "<p>+44 20 7946 010" + std::to_string(i) + "</p>");
    site.start();
    list_text += site.url("/") + "\n";
  }
  write_file(list, list_text);
  const auto one_by_one_db = folder / "one" / "leads.db";
  auto one_by_one = run_cli({"scan-list", list.string(), "--db", one_by_one_db.string()});
  ASSERT_EQ(one_by_one.exit_code, 0) << one_by_one.err;

  auto parallel = run_cli({"scan-list", list.string(), "--jobs", "3", "--db", db_path.string()});
  ASSERT_EQ(parallel.exit_code, 0) << parallel.err;
  const auto err = lines_of(parallel.err);
  ASSERT_EQ(err.size(), 9u);
  EXPECT_EQ(err.front(), "Starting scan of 6 websites...");
  EXPECT_EQ(err.back(), "Website scan completed: 6/6.");
  EXPECT_EQ(stored_scan_rows(db_path), stored_scan_rows(one_by_one_db));
  EXPECT_EQ(stored_scan_rows(db_path).size(), 6u);
  auto printed = lines_of(parallel.out);
  auto printed_one_by_one = lines_of(one_by_one.out);
  std::sort(printed.begin(), printed.end());
  std::sort(printed_one_by_one.begin(), printed_one_by_one.end());
  EXPECT_EQ(printed, printed_one_by_one);
}

TEST_F(ScanListCommand, RefusesAJobCountOutsideOneToThirtyTwo) {
  write_file(list, "https://example.com/\n");
  for (const char* jobs : {"0", "33", "-1", "many"}) {
    auto result = run_cli({"scan-list", list.string(), "--jobs", jobs, "--db", db_path.string()});
    EXPECT_EQ(result.exit_code, 2) << jobs;
    EXPECT_EQ(result.out, "") << jobs;
    EXPECT_THAT(result.err, HasSubstr("--jobs")) << jobs;
  }
  EXPECT_FALSE(std::filesystem::exists(db_path));
}

TEST_F(ScanListCommand, RowsTheStoreRefusesArePrintedAndFailTheRun) {
  LoopbackServer site;
  site.page("/", "<p>desk@shop.test</p>");
  site.start();
  write_file(list, site.url("/") + "\n");
  damage_table(db_path, "website_scans");

  auto result = run_cli({"scan-list", list.string(), "--db", db_path.string()});
  EXPECT_EQ(result.exit_code, 1) << result.err;
  // The site's row never reached the store, so its item is still to do.
  EXPECT_THAT(lines_of(result.err),
              ElementsAre("Starting scan of 1 website...", "Scanning 1/1: " + site.url("/"),
                          "Run 1: 0 websites with e-mails, 0 with phones only, 0 with nothing found, 0 failed, "
                          "1 not yet scanned.",
                          "Website scan completed: 1/1.", "1 result could not be saved."));
  std::vector<std::string> rows = lines_of(result.out);
  ASSERT_EQ(rows.size(), 1u);
  auto row = nlohmann::json::parse(rows[0]);
  EXPECT_EQ(row["email"], "desk@shop.test");
  EXPECT_THAT(row["status"].get<std::string>(), ::testing::StartsWith("Could not save result: "));
}

TEST_F(ScanListCommand, RefusesAMissingOrEmptyList) {
  auto missing = run_cli({"scan-list", (folder / "none.txt").string(), "--db", db_path.string()});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_EQ(missing.err, "Select an existing website list file.\n");

  write_file(list, "Website\nURL\n\n");
  auto empty = run_cli({"scan-list", list.string(), "--db", db_path.string()});
  EXPECT_EQ(empty.exit_code, 2);
  EXPECT_EQ(empty.err, "The selected file does not contain valid website addresses.\n");
  EXPECT_EQ(empty.out, "");
}

TEST_F(ScanListCommand, CtrlCStopsAfterThePageInHandAndSavesTheRow) {
  LoopbackServer site;
  site.page("/", "<p>desk@shop.test</p><a href='/contact'>Contact</a><a href='/about'>About</a>");
  site.server().Get("/contact", [&site](const httplib::Request&, httplib::Response& response) {
    for (int i = 0; i < 50 && !site.stopping(); ++i) std::this_thread::sleep_for(20ms);
    response.set_content("<p>+44 20 7946 0000</p>", "text/html");
  });
  site.start();
  write_file(list, site.url("/") + "\n" + site.url("/?branch=2") + "\n");

  RunningCli cli({"scan-list", list.string(), "--db", db_path.string()});
  wait_until([&] { return site.request_count() >= 2; });  // the slow contact page is being read
  cli.interrupt();
  EXPECT_EQ(cli.wait_for_exit(), 0) << cli.err();
  EXPECT_EQ(lines_of(cli.err()).back(), "Website scan stopped after 1/2. Website scan completed: 1/2.");
  std::vector<std::string> rows = lines_of(cli.out());
  ASSERT_EQ(rows.size(), 1u);
  auto row = nlohmann::json::parse(rows[0]);
  EXPECT_THAT(row["status"].get<std::string>(), ::testing::StartsWith("Stopped ("));
  EXPECT_EQ(row["phone"], "+44 20 7946 0000");
  EXPECT_EQ(SqliteDatabase(db_path).get_scans().size(), 1u);
}

TEST_F(ScanListCommand, ASecondCtrlCExitsAtOnce) {
  LoopbackServer site;
  site.stalled("/");
  site.start();
  write_file(list, site.url("/") + "\n");

  RunningCli cli({"scan-list", list.string(), "--db", db_path.string()});
  wait_until([&] { return site.request_count() >= 1; });
  cli.interrupt();
  std::this_thread::sleep_for(100ms);
  cli.interrupt();
  EXPECT_EQ(cli.wait_for_exit(), 130);
}

}  // namespace
}  // namespace ft::test
