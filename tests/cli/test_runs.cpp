/*
 * Tests how website scans are kept as runs in a database and taken up again after a kill, an
 * interrupt or failed sites. Each test serves its sites from a loopback server, writes their
 * addresses to a list file and runs the program on it. It then compares three accounts of the same
 * work: what the program printed, what the runs command or the database holds, and how often the
 * server was asked for each path. The first scan in a fresh database is run 1, and later commands
 * name it by that number.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>

#include "../support/loopback_server.h"
#include "../support/ordinary_user.h"
#include "../support/temp_folder.h"
#include "cli_runner.h"
#include "job_output.h"
#include "jobs/website_scan_run.h"
#include "running_cli.h"
#include "store/sqlite_connection.h"
#include "store/sqlite_database.h"
#include "store/sqlite_run_queue.h"

namespace ft::test {
namespace {

using test::lines_of;

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

// Replaces whatever the file held. The stream is a temporary, so the text is flushed and the file
// closed before the call returns and a program can read it.
void write_file(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

// Polls every 5 ms for up to 60 seconds. On a timeout ASSERT_LT marks the test as failed but
// returns only from this helper, so the caller still goes on to its next line.
void wait_until(const std::function<bool()>& condition) {
  for (auto deadline = std::chrono::steady_clock::now() + 60s; !condition();) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the condition never held";
    std::this_thread::sleep_for(5ms);
  }
}

// Gives the first column of the first row as text, or an empty string when there is no row.
// Numbers therefore have to be compared as text, such as "0". The value is copied before the
// statement and its connection close.
std::string single_value(const std::filesystem::path& db_path, const std::string& sql) {
  sqlite::Connection connection(db_path);
  sqlite::Statement select = connection.prepare(sql);
  return select.step() ? std::string(select.column_text(0)) : "";
}

// How often each path was asked for.
std::map<std::string, int> requests_per_path(const LoopbackServer& server) {
  // A path that was never asked for has no entry: count() gives 0 for it, while at() throws.
  std::map<std::string, int> counts;
  for (const auto& path : server.paths()) ++counts[path];
  return counts;
}

// GoogleTest builds a new fixture for each test, so every test starts with its own folder and
// database path, and its first run has the number 1.
class RunsCommands : public ::testing::Test {
 protected:
  std::vector<std::string> with_db(std::vector<std::string> args) {
    args.insert(args.end(), {"--db", db_path.string()});
    return args;
  }
  // Expects the database to hold exactly one run. With none listed it returns a null JSON value
  // instead of reading the first element of an empty vector.
  nlohmann::json only_run() {
    const auto listed = run_cli(with_db({"runs"}));
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    const auto lines = lines_of(listed.out);
    EXPECT_EQ(lines.size(), 1u);
    return lines.empty() ? nlohmann::json() : nlohmann::json::parse(lines[0]);
  }

  // Has to be declared before the two paths below, whose initializers use it.
  TempFolder folder;
  std::filesystem::path db_path = folder / "data" / "leads.db";
  std::filesystem::path list = folder / "websites.txt";
};

TEST_F(RunsCommands, AParallelScanKilledThreeTimesAndResumedDoesEverySiteOnce) {
  constexpr int SITES = 150;
  constexpr int JOBS = 16;
  constexpr int KILLS = 3;
  LoopbackServer server;
  // Sixteen scans at once keep sixteen connections open; the server answers them all at once.
  server.server().new_task_queue = [] { return new httplib::ThreadPool(2 * JOBS); };
  server.server().Get(R"(/s/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
    // The delay keeps the scan going long enough to be killed midway: 150 sites at 16 a time take
    // about 10 rounds of 20 ms.
    std::this_thread::sleep_for(20ms);
    response.set_content("<p>desk@site" + request.matches[1].str() + ".test</p>", "text/html");
  });
  server.start();
  std::string text;
  for (int site = 1; site <= SITES; ++site) text += server.url("/s/" + std::to_string(site)) + "\n";
  write_file(list, text);

  // The seed goes into the trace, so a failure shows which kill points were drawn.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  for (int kill_number = 0; kill_number < KILLS; ++kill_number) {
    // Only the first round starts a scan; the later ones resume run 1, so all three kills hit the
    // same run.
    RunningCli cli(kill_number == 0 ? with_db({"scan-list", list.string(), "--jobs", std::to_string(JOBS)})
                                    : with_db({"resume", "1"}));
    // The three thresholds add up to at most 90 rows out of 150 sites, which leaves work for the
    // last resume.
    const std::size_t rows_before_kill = std::uniform_int_distribution<std::size_t>(1, 30)(random);
    wait_until([&] { return lines_of(cli.out()).size() >= rows_before_kill; });
    // SIGKILL cannot be caught, so the program gets no chance to tidy up. Waiting for its exit,
    // reported as 128 + 9 = 137, makes sure it is gone before the next one opens the same
    // database.
    kill(cli.pid(), SIGKILL);
    EXPECT_EQ(cli.wait_for_exit(), 128 + SIGKILL);
  }
  // Here the run is found by its list file instead of its number. The closing 150/150 counts the
  // whole run, not just the sites this last process scanned.
  const auto last = run_cli(with_db({"scan-list", list.string(), "--resume"}));
  ASSERT_EQ(last.exit_code, 0) << last.err;
  EXPECT_THAT(lines_of(last.err).back(), ::testing::EndsWith("Website scan completed: 150/150."));

  const nlohmann::json run = only_run();
  EXPECT_EQ(run["state"], "finished");
  EXPECT_EQ(run["done"], SITES);
  EXPECT_EQ(run["pending"], 0);
  EXPECT_EQ(run["account"]["emails"], SITES);
  // Done exactly once each, every row stored once, and the file sound after three kills.
  EXPECT_EQ(single_value(db_path, "SELECT COUNT(*) FROM job_items WHERE state <> 'done' OR attempts <> 1"), "0");
  EXPECT_EQ(single_value(db_path, "SELECT COUNT(DISTINCT website) FROM website_scans WHERE email <> ''"),
            std::to_string(SITES));
  EXPECT_EQ(single_value(db_path, "PRAGMA integrity_check"), "ok");
  // Only the sites in hand at a kill were fetched again.
  int fetched_again = 0;
  // A site fetched once adds 0 and one fetched twice adds 1. With at most 16 sites in hand at each
  // of 3 kills, the sum may reach 48. A site that was never fetched counts as 0 and fails the
  // check for at least one.
  for (int site = 1; site <= SITES; ++site) {
    const int fetches = requests_per_path(server)["/s/" + std::to_string(site)];
    EXPECT_GE(fetches, 1) << site;
    fetched_again += fetches - 1;
  }
  EXPECT_LE(fetched_again, KILLS * JOBS);
}

// Of four sites, /fine succeeds at once, /flaky fails only the first time, and /broken and /pdf
// fail each time. The first scan leaves three failures, the first retry clears /flaky, and the
// second retry is the third try for the other two. A further retry is refused.
TEST_F(RunsCommands, RetryTriesOnlyTheFailedSitesAndGivesUpAfterThreeTries) {
  LoopbackServer server;
  int flaky_calls = 0;
  server.page("/fine", "<p>+44 20 7946 0101</p>");
  server.server().Get("/broken", [](const httplib::Request&, httplib::Response& response) {
    response.status = 500;
    response.set_content("down", "text/plain");
  });
  server.server().Get("/flaky", [&flaky_calls](const httplib::Request&, httplib::Response& response) {
    if (++flaky_calls == 1) {
      response.status = 503;
      return response.set_content("busy", "text/plain");
    }
    response.set_content("<p>desk@flaky.test</p>", "text/html");
  });
  // This page is delivered without an HTTP error, so its failure is counted as not HTML.
  server.page("/pdf", "%PDF-1.4", "application/pdf");
  server.start();
  write_file(list, server.url("/fine") + "\n" + server.url("/broken") + "\n" + server.url("/flaky") + "\n" +
                       server.url("/pdf") + "\n");

  const auto first = run_cli(with_db({"scan-list", list.string()}));
  ASSERT_EQ(first.exit_code, 0) << first.err;
  const auto err = lines_of(first.err);
  // The check below starts three lines before the end, which needs at least three lines.
  ASSERT_GE(err.size(), 3u);
  EXPECT_THAT(std::vector<std::string>(err.end() - 3, err.end()),
              ElementsAre("Run 1: 0 websites with e-mails, 1 with phones only, 0 with nothing found, 3 failed.",
                          "Failed: 0 could not connect, 0 timed out, 2 HTTP error, 1 not HTML.",
                          "Website scan completed: 4/4."));

  const auto retry = run_cli(with_db({"retry", "1"}));
  ASSERT_EQ(retry.exit_code, 0) << retry.err;
  EXPECT_EQ(lines_of(retry.err).front(), "Retrying the failed websites of run 1...");
  // Each retried site prints a row, including the two that fail again. The 3/3 counts only the
  // retried sites, unlike a resume, which counts the whole list.
  EXPECT_EQ(lines_of(retry.out).size(), 3u);
  EXPECT_EQ(lines_of(retry.err).back(), "Website scan completed: 3/3.");
  EXPECT_EQ(only_run()["account"]["emails"], 1);

  ASSERT_EQ(run_cli(with_db({"retry", "1"})).exit_code, 0);
  const auto spent = run_cli(with_db({"retry", "1"}));
  EXPECT_EQ(spent.exit_code, 2);
  EXPECT_EQ(spent.err, "Run 1 has no failed items left to try again: each was tried 3 times.\n");

  const auto fetches = requests_per_path(server);
  // One fetch for /fine shows that retries leave finished sites alone. /flaky has one failure and
  // one success, and /broken has the first scan and two retries.
  EXPECT_EQ(fetches.at("/fine"), 1);
  EXPECT_EQ(fetches.at("/flaky"), 2);
  EXPECT_EQ(fetches.at("/broken"), 3);
  const nlohmann::json run = only_run();
  EXPECT_EQ(run["done"], 2);
  EXPECT_EQ(run["failed"], 2);
  EXPECT_EQ(run["account"]["http_error"], 1);
  EXPECT_EQ(run["account"]["not_html"], 1);
  EXPECT_EQ(single_value(db_path, "SELECT last_error FROM job_items WHERE item LIKE '%/broken'"),
            "Failed: HTTP error 500 Internal Server Error for " + server.url("/broken"));
}

TEST_F(RunsCommands, AStoppedScanResumesWithTheSitesNotYetDoneAndItsCountsGoOn) {
  LoopbackServer server;
  server.page("/a", "<p>desk@a.test</p>");
  server.server().Get("/b", [&server](const httplib::Request&, httplib::Response& response) {
    // Holds the answer for up to 25 * 20 ms = 500 ms, so the interrupt can arrive while /b is in
    // hand. The loop ends early when the server is stopping.
    for (int i = 0; i < 25 && !server.stopping(); ++i) std::this_thread::sleep_for(20ms);
    response.set_content("<p>desk@b.test</p>", "text/html");
  });
  server.page("/c", "<p>nothing here</p>");
  server.start();
  write_file(list, server.url("/a") + "\n" + server.url("/b") + "\n" + server.url("/c") + "\n");

  RunningCli cli(with_db({"scan-list", list.string()}));
  // Interrupting only after /b has been asked for puts the stop past /a and before /c.
  wait_until([&] { return requests_per_path(server).count("/b") > 0; });
  cli.interrupt();
  EXPECT_EQ(cli.wait_for_exit(), 0) << cli.err();
  // The site in hand was stopped between its pages: its row is kept, but it is still to do.
  EXPECT_EQ(only_run()["state"], "stopped");
  EXPECT_EQ(only_run()["done"], 1);
  EXPECT_EQ(only_run()["pending"], 2);

  const auto resumed = run_cli(with_db({"resume", "1"}));
  ASSERT_EQ(resumed.exit_code, 0) << resumed.err;
  // Numbering goes on from the one site already done, so /b is 2/3. The summary covers both
  // processes: the e-mail of /a comes from the first and that of /b from the second.
  EXPECT_THAT(lines_of(resumed.err),
              ElementsAre("Resuming run 1: 2 of 3 websites left to scan...", "Scanning 2/3: " + server.url("/b"),
                          "Scanning 3/3: " + server.url("/c"),
                          "Run 1: 2 websites with e-mails, 0 with phones only, 1 with nothing found, 0 failed.",
                          "Website scan completed: 3/3."));
  EXPECT_EQ(lines_of(resumed.out).size(), 2u);
  EXPECT_EQ(requests_per_path(server).at("/a"), 1);
  EXPECT_EQ(only_run()["state"], "finished");
}

TEST_F(RunsCommands, AChangedListIsNamedOnceAndTheStoredItemsAreScanned) {
  LoopbackServer server;
  server.page("/kept", "<p>desk@kept.test</p>");
  server.start();
  write_file(list, server.url("/kept") + "\n");
  {
    // Stores the run without scanning it, so its one site is still to do when the list changes.
    // The block ends the life of these objects before the program opens the same database.
    const SqliteDatabase database(db_path);
    create_website_scan_run(SqliteRunQueue(db_path), list, {server.url("/kept")}, 1);
  }
  write_file(list, server.url("/new") + "\n");

  const auto resumed = run_cli(with_db({"resume", "1"}));
  ASSERT_EQ(resumed.exit_code, 0) << resumed.err;
  const auto err = lines_of(resumed.err);
  EXPECT_EQ(err.front(), "Warning: " + list.string() +
                             " has changed since run 1 began; the run goes on with the websites it stored then.");
  EXPECT_EQ(std::count_if(err.begin(), err.end(), [](const std::string& line) { return line.find("Warning") == 0; }),
            1);
  // Exactly one row has to be there, since the next line parses the whole output as one JSON
  // value.
  ASSERT_EQ(lines_of(resumed.out).size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(resumed.out)["website"], server.url("/kept"));
  EXPECT_EQ(requests_per_path(server).count("/new"), 0u);
}

TEST_F(RunsCommands, RunsTheStoreDoesNotHoldOrThatAreFinishedAreRefused) {
  LoopbackServer server;
  server.page("/a", "<p>desk@a.test</p>");
  server.start();
  write_file(list, server.url("/a") + "\n");
  const auto none = run_cli(with_db({"scan-list", list.string(), "--resume"}));
  EXPECT_EQ(none.exit_code, 2);
  EXPECT_EQ(none.err, "No unfinished scan of " + list.string() + " to resume; start it without --resume.\n");
  ASSERT_EQ(run_cli(with_db({"scan-list", list.string()})).exit_code, 0);

  // These cases rely on the scan above having finished run 1 with no failures. That is why the
  // retry message here lacks the part about three tries.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"resume", "7"}, "There is no run 7 in " + db_path.string() + "; ferntrace-cli runs lists the runs it holds.\n"},
      {{"retry", "seven"},
       "There is no run seven in " + db_path.string() + "; ferntrace-cli runs lists the runs it holds.\n"},
      {{"resume", "1"}, "Run 1 is finished: nothing is left to resume.\n"},
      {{"retry", "1"}, "Run 1 has no failed items left to try again.\n"},
      {{"scan-list", list.string(), "--resume"},
       "No unfinished scan of " + list.string() + " to resume; start it without --resume.\n"},
  };
  for (const auto& c : cases) {
    const auto result = run_cli(with_db(c.args));
    EXPECT_EQ(result.exit_code, 2) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
  }
  // Leaving out the run number is refused too. It stands outside the loop, which reads args[1].
  EXPECT_EQ(run_cli(with_db({"resume"})).exit_code, 2);

  // ordered_json keeps the keys as printed, where plain json would sort them, so the order of the
  // fields is checked as well. Parsing accepts only one value, so it also fails if a refused
  // command added a second run.
  const nlohmann::ordered_json run = nlohmann::ordered_json::parse(run_cli(with_db({"runs"})).out);
  std::vector<std::string> keys;
  for (const auto& item : run.items()) keys.push_back(item.key());
  EXPECT_THAT(keys, ElementsAre("id", "kind", "inputs", "state", "items", "done", "failed", "pending", "in_flight",
                                "started_at", "ended_at", "account"));
  EXPECT_EQ(run["kind"], "website_scan");
  EXPECT_EQ(run["inputs"]["file"], list.string());
}

TEST_F(RunsCommands, AStoreThatTakesNoWritesStillGetsEveryRowPrintedWithItsRefusal) {
  LoopbackServer server;
  server.page("/a", "<p>desk@a.test</p>");
  server.start();
  write_file(list, server.url("/a") + "\n");
  // The temporary is gone at the end of this statement. The database file has to exist before its
  // permissions can be changed below.
  SqliteDatabase{db_path};
  std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
  std::filesystem::permissions(list, std::filesystem::perms(0644));
  // Read-only bits do not hold back root, so the scan below runs as an ordinary user.
  std::filesystem::permissions(db_path, std::filesystem::perms(0444));

  // Packs the exit status, the number of rows printed and the first and last error lines into one
  // string, divided by bars, so a single comparison outside the call covers them all.
  const std::string outcome = run_as_ordinary_user([&] {
    const auto result = run_cli(with_db({"scan-list", list.string()}));
    const auto err = lines_of(result.err);
    return std::to_string(result.exit_code) + "|" + std::to_string(lines_of(result.out).size()) + "|" +
           (err.empty() ? "" : err.front() + "|" + err.back());
  });
  EXPECT_EQ(outcome,
            "1|1|The store could not keep this scan as a run, so it cannot be resumed: attempt to write a readonly "
            "database|1 result could not be saved.");
}

}  // namespace
}  // namespace ft::test
