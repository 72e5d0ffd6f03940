// ferntrace-cli directory end to end: loopback directory pages, headless Chromium, a real store.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "../support/child_processes.h"
#include "../support/loopback_server.h"
#include "../support/temp_folder.h"
#include "browser/user_data_folder.h"
#include "cli_runner.h"
#include "damaged_store.h"
#include "job_output.h"
#include "loopback_look_alikes.h"
#include "running_cli.h"
#include "store/sqlite_database.h"

namespace ft::test {
namespace {

using test::lines_of;

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

// Binary mode and stream iterators keep the bytes as they are. A file that cannot be opened yields
// an empty string, which shows up later as a page without listings.
std::string fixture(const std::string& name) {
  std::ifstream in(std::filesystem::path(FT_TEST_DATA_DIR) / "directory" / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Returns void because ASSERT_LT needs it. A timeout leaves this function alone: the failure is
// recorded and the calling test goes on with its next line.
void wait_until(const std::function<bool()>& condition) {
  for (auto deadline = std::chrono::steady_clock::now() + 60s; !condition();) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the condition never held";
    std::this_thread::sleep_for(10ms);
  }
}

class DirectoryCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    directory.page("/links", fixture("website_links.html"));
    // Answers only once the test releases it, so the command is surely inside the harvest.
    directory.server().Get("/held", [this](const httplib::Request&, httplib::Response& response) {
      while (!released && !directory.stopping()) std::this_thread::sleep_for(10ms);
      // The loop above ends on release or when the server is stopping, so a test that fails before
      // releasing the page does not hang in teardown.
      response.set_content(fixture("website_links.html"), "text/html");
    });
    directory.start();
  }

  std::string db() const { return (folder / "leads.db").string(); }

  // Members are destroyed in reverse order: the server goes first, while the flag its handler
  // reads and the folder still exist.
  TempFolder folder;
  // Atomic because the test sets it while a handler on a server thread reads it.
  std::atomic<bool> released{false};
  LoopbackServer directory;
};

TEST_F(DirectoryCommand, PrintsEachSavedRowAsAJsonLineAndTheTextsOnStderr) {
  const CliResult result =
      run_cli({"directory", directory.url("/links"), "--fast", "--no-enrich", "--keyword", " SEO ", "--db", db()});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(lines_of(result.err),
              ElementsAre("Checking the website's robots.txt rules...",
                          "No robots.txt restrictions found. Opening the public directory page...",
                          "Found 2 recognizable listings. Processing contacts...", "Processing 1/2: Acme Digital",
                          "Processing 2/2: Labelled Elsewhere", "Directory scan completed: 2/2."));
  const std::vector<std::string> rows = lines_of(result.out);
  ASSERT_EQ(rows.size(), 2u);
  // ordered_json keeps the keys as printed; plain nlohmann::json would sort them and hide a
  // changed field order.
  const auto first = nlohmann::ordered_json::parse(rows[0]);
  std::vector<std::string> keys;
  for (const auto& item : first.items()) keys.push_back(item.key());
  EXPECT_THAT(keys, ElementsAre("provider", "source_id", "name", "category", "address", "phone", "website", "email",
                                "social_links", "contact_page", "source_url", "latitude", "longitude", "keyword",
                                "location", "status", "attribution", "extracted_at"));
  EXPECT_EQ(first["name"], "Acme Digital");
  // The keyword was given as " SEO ", so this also shows that the surrounding spaces are removed.
  EXPECT_EQ(first["keyword"], "SEO");
  EXPECT_EQ(SqliteDatabase(db()).get_directory_leads().size(), 2u);
}

TEST_F(DirectoryCommand, RowsTheStoreRefusesArePrintedAndFailTheRun) {
  // damage_table creates the store before overwriting the page, so the run opens an existing store
  // and fails at the inserts.
  damage_table(db(), "directory_leads");
  const CliResult result = run_cli({"directory", directory.url("/links"), "--fast", "--no-enrich", "--db", db()});
  EXPECT_EQ(result.exit_code, 1) << result.err;
  const std::vector<std::string> errors = lines_of(result.err);
  ASSERT_GE(errors.size(), 2u);
  // The scan still counts both listings as processed; the failed saves are reported in a line
  // after that and turn the exit code into 1.
  EXPECT_THAT(std::vector(errors.end() - 2, errors.end()),
              ElementsAre("Directory scan completed: 2/2.", "2 results could not be saved."));
  const std::vector<std::string> rows = lines_of(result.out);
  ASSERT_EQ(rows.size(), 2u);
  for (const std::string& row : rows) {
    // The printed row carries the reason in its status, so the listing is not lost to whoever
    // reads stdout.
    EXPECT_THAT(nlohmann::json::parse(row)["status"].get<std::string>(),
                ::testing::StartsWith("Could not save result: "));
  }
}

TEST_F(DirectoryCommand, RefusesWhatItMayNotScan) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // "127.0.0.1.example" begins like a loopback address but is an ordinary host name, and a
  // provider search leads to a public site; both must lose --fast.
  const std::vector<Case> cases = {
      {{"directory", "https://directory.example/list", "--fast"},
       "--fast is accepted only for a directory page on this machine (127.0.0.0/8, localhost, [::1]).\n"},
      {{"directory", "http://127.0.0.1.example/list", "--fast"},
       "--fast is accepted only for a directory page on this machine (127.0.0.0/8, localhost, [::1]).\n"},
      {{"directory", "--provider", "goodfirms", "--country", "Global / All Countries", "--keyword", "SEO agencies",
        "--fast"},
       "--fast is accepted only for a directory page on this machine (127.0.0.0/8, localhost, [::1]).\n"},
      {{"directory", " \t "}, "Paste a public directory results URL.\n"},
      {{"directory", "not a directory"}, "Directory scan not started: Enter a valid HTTP or HTTPS directory URL.\n"},
  };
  for (const auto& refusal : cases) {
    std::vector<std::string> args = refusal.args;
    // Points each run at the test's store, so a scan started by mistake would leave its rows where
    // the last check looks.
    args.insert(args.end(), {"--db", db()});
    const CliResult result = run_cli(args);
    EXPECT_EQ(result.exit_code, 2) << refusal.args[1];
    EXPECT_EQ(result.err, refusal.err);
    EXPECT_EQ(result.out, "");
  }
  // A missing address, a provider without a country and a maximum of 0 are usage errors; here the
  // exit code alone is compared.
  for (const std::vector<std::string>& usage : {std::vector<std::string>{"directory"},
                                                {"directory", "--provider", "goodfirms", "--keyword", "SEO"},
                                                {"directory", directory.url("/links"), "--max", "0"}}) {
    EXPECT_EQ(run_cli(usage).exit_code, 2);
  }
  EXPECT_TRUE(SqliteDatabase(db()).get_directory_leads().empty());
}

TEST_F(DirectoryCommand, FastRefusesEveryPageThatIsNotLiterallyOnThisMachine) {
  // The closed port matters if an origin is wrongly accepted: the run then ends with a different
  // message instead of reaching a service.
  for (const std::string& origin : loopback_look_alikes(closed_loopback_port())) {
    const CliResult result = run_cli({"directory", origin + "/list", "--fast", "--no-enrich", "--db", db()});
    EXPECT_EQ(result.exit_code, 2) << origin;
    // Refused before anything ran: no robots.txt request, no browser.
    EXPECT_EQ(result.err,
              "--fast is accepted only for a directory page on this machine (127.0.0.0/8, localhost, [::1]).\n")
        << origin;
    EXPECT_EQ(result.out, "") << origin;
  }
}

TEST_F(DirectoryCommand, FastAcceptsEveryLoopbackHost) {
  // Nothing listens there, so the robots.txt gate refuses after --fast was accepted.
  const std::string port = std::to_string(closed_loopback_port());
  for (const std::string host : {"localhost", "127.1.2.3", "[::1]"}) {
    const CliResult result = run_cli({"directory", "http://" + host + ":" + port + "/list", "--fast", "--db", db()});
    EXPECT_EQ(result.exit_code, 2) << host;
    // The exit code is 2 for a refused --fast as well, so this text is what proves that the flag
    // was accepted.
    EXPECT_THAT(result.err, HasSubstr("Directory scan not started: ")) << host;
  }
}

// An operator's stop counts as a normal end: exit code 0, with the stopped message as the last
// line.
TEST_F(DirectoryCommand, CtrlCStopsTheScanAndPrintsTheStoppedMessage) {
  RunningCli cli({"directory", directory.url("/held"), "--fast", "--no-enrich", "--db", db()});
  wait_until([&] { return directory.request_count() >= 2; });  // robots.txt, then the page
  cli.interrupt();
  // Releasing the page before the handler has taken the signal could let the harvest finish
  // normally with its 2 listings.
  wait_until([&] { return cli.interrupt_delivered(); });
  released = true;
  EXPECT_EQ(cli.wait_for_exit(), 0) << cli.err();
  // The totals are 0/0 because the stop came during the harvest, before any listing was processed.
  EXPECT_EQ(lines_of(cli.err()).back(), "Directory scan stopped after 0/0. Directory scan completed: 0/0.");
  EXPECT_EQ(cli.out(), "");
}

// Kills the browser that is loading the n-th request for the held page.
int kill_the_browser_at_held_request(RunningCli& cli, const LoopbackServer& directory, std::size_t n,
                                     int previous_browser) {
  // Counts requests for the held page alone, so that robots.txt requests do not shift n.
  const auto held_requests = [&] {
    const auto paths = directory.paths();
    return static_cast<std::size_t>(std::count(paths.begin(), paths.end(), "/held"));
  };
  int browser = 0;
  wait_until([&] { return held_requests() >= n; });
  // A restarted browser has a new process id, so the previous one is excluded; 0 stands both for
  // no browser found yet and for no previous browser.
  wait_until([&] { return (browser = browser_of(cli.pid())) != 0 && browser != previous_browser; });
  // Waiting until the process is gone keeps the next step from finding the dying browser.
  EXPECT_TRUE(kill_and_wait_until_gone({browser}));
  return browser;
}

TEST_F(DirectoryCommand, ABrowserKilledDuringTheHarvestIsStartedAgainForTheSamePage) {
  RunningCli cli({"directory", directory.url("/held"), "--fast", "--no-enrich", "--db", db()});
  kill_the_browser_at_held_request(cli, directory, 1, 0);
  // Set after the kill, so the first browser cannot have received the page; the listings must come
  // from the second load.
  released = true;
  EXPECT_EQ(cli.wait_for_exit(), 0) << cli.err();
  const auto err = lines_of(cli.err());
  ASSERT_GE(err.size(), 3u);
  // Index 2 is the third line, after the robots.txt check and the first "Opening" message.
  EXPECT_THAT(err[2], ::testing::EndsWith(" Opening the public directory page again..."));
  EXPECT_EQ(err.back(), "Directory scan completed: 2/2.");
  EXPECT_EQ(lines_of(cli.out()).size(), 2u);
}

TEST_F(DirectoryCommand, ABrowserThatDiesAgainFailsTheScan) {
  RunningCli cli({"directory", directory.url("/held"), "--fast", "--no-enrich", "--db", db()});
  const int first = kill_the_browser_at_held_request(cli, directory, 1, 0);
  // Passing the first id makes this wait for the replacement browser, and n = 2 for its own
  // request of the page.
  kill_the_browser_at_held_request(cli, directory, 2, first);
  // A scan that started and then broke exits with 1, unlike the refusals above, which exit with 2.
  EXPECT_EQ(cli.wait_for_exit(), 1) << cli.err();
  EXPECT_THAT(lines_of(cli.err()).back(), ::testing::StartsWith("Directory scan failed: "));
  EXPECT_THAT(cli.err(), ::testing::Not(HasSubstr("completed")));
  EXPECT_EQ(cli.out(), "");
  // Lets handlers still holding a request return before the server is torn down.
  released = true;
}

TEST_F(DirectoryCommand, ASecondCtrlCExitsAtOnceAndTakesTheBrowserWithIt) {
  RunningCli cli({"directory", directory.url("/held"), "--fast", "--db", db()});
  wait_until([&] { return directory.request_count() >= 2; });
  int browser = 0;
  // The request count alone does not give the browser's id, which is needed to check later that
  // its process group is gone.
  wait_until([&] { return (browser = browser_of(cli.pid())) != 0; });
  // Looked up while the browser is alive, since its process id says nothing after the exit.
  const auto user_data_folder = user_data_dir_of(browser).parent_path();
  cli.interrupt();
  // Linux keeps at most one pending SIGINT per process, so a second one sent before the first is
  // taken would merge with it and count as one.
  wait_until([&] { return cli.interrupt_delivered(); });
  cli.interrupt();
  // 130 is 128 + SIGINT (2).
  EXPECT_EQ(cli.wait_for_exit(), 130);
  // The browser's processes may take a moment to end after the program has, hence a wait instead
  // of a single check.
  wait_until([&] { return group_is_gone(browser); });
  // The hard exit leaves the user data folder; the next launch clears it away.
  ft::browser::remove_abandoned_user_data_folders(user_data_folder.parent_path());
  EXPECT_FALSE(std::filesystem::exists(user_data_folder)) << user_data_folder;
}

}  // namespace
}  // namespace ft::test
