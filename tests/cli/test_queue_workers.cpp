#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../support/loopback_server.h"
#include "../support/postgres_server.h"
#include "../support/scoped_environment.h"
#include "../support/temp_folder.h"
#include "cli_runner.h"
#include "job_output.h"
#include "running_cli.h"
#include "store/sqlite_connection.h"

namespace ft::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

void write_file(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

// A store that several worker processes share, and a way to look into it behind their backs.
class SharedStore {
 public:
  virtual ~SharedStore() = default;
  // What --db names.
  virtual std::string locator() const = 0;
  // The first column of the first row the query gives, as text.
  virtual std::string single_value(const std::string& sql) const = 0;
  // What must never show in any output; empty for none.
  virtual std::string secret() const { return ""; }
  // A server store drops every connection to it and refuses new ones until allowed again; false
  // for a store without connections.
  virtual bool set_reachable(bool) { return false; }
};

class SqliteStore : public SharedStore {
 public:
  std::string locator() const override { return path_.string(); }
  std::string single_value(const std::string& sql) const override {
    sqlite::Connection connection(path_);
    sqlite::Statement select = connection.prepare(sql);
    return select.step() ? std::string(select.column_text(0)) : "";
  }

 private:
  TempFolder folder_;
  std::filesystem::path path_ = folder_ / "leads.db";
};

// A database of its own on the tests' PostgreSQL server. The workers log in with the password
// from PGPASSWORD, as an operator would keep it off the command line.
class PostgresStore : public SharedStore {
 public:
  PostgresStore() { environment_.set("PGPASSWORD", server().password()); }
  std::string locator() const override {
    return "postgresql://" + std::string(PostgresServer::USER) + "@127.0.0.1:" + std::to_string(server().port()) + "/" +
           database_;
  }
  std::string single_value(const std::string& sql) const override {
    pg::Connection connection(server().admin_conninfo(database_));
    const pg::Result result = connection.exec(sql);
    return result.rows() > 0 ? std::string(result.text(0, 0)) : "";
  }
  std::string secret() const override { return server().password(); }
  bool set_reachable(bool reachable) override {
    pg::Connection admin(server().admin_conninfo("postgres"));
    admin.exec("ALTER DATABASE " + database_ + " ALLOW_CONNECTIONS " + (reachable ? "true" : "false"));
    if (!reachable) {
      admin.exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = $1", {database_});
    }
    return true;
  }

 private:
  static PostgresServer& server() { return PostgresServer::instance(); }
  ScopedEnvironment environment_;
  std::string database_ = server().create_database();
};

struct StoreKind {
  const char* name;
  std::unique_ptr<SharedStore> (*make)();
};

// Workers of every test here run as separate processes on one store.
class QueueWorkers : public ::testing::TestWithParam<StoreKind> {
 protected:
  std::vector<std::string> with_db(std::vector<std::string> args) const {
    args.insert(args.end(), {"--db", store->locator()});
    return args;
  }

  // Enqueues the addresses as one website scan run; returns its id.
  std::string enqueue(const std::vector<std::string>& websites) {
    std::string text;
    for (const auto& website : websites) text += website + "\n";
    write_file(list, text);
    const CliResult enqueued = run_cli(with_db({"enqueue", "scan-list", list.string()}));
    EXPECT_EQ(enqueued.exit_code, 0) << enqueued.err;
    EXPECT_EQ(enqueued.out, "1\n");
    return lines_of(enqueued.out).empty() ? "" : lines_of(enqueued.out).front();
  }

  nlohmann::json only_run() const {
    const CliResult listed = run_cli(with_db({"runs"}));
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    const auto lines = lines_of(listed.out);
    EXPECT_EQ(lines.size(), 1u) << listed.out;
    return lines.empty() ? nlohmann::json() : nlohmann::json::parse(lines[0]);
  }

  // Every line a worker wrote, for the check that no secret is among them.
  void expect_no_secret(RunningCli& worker) const {
    if (store->secret().empty()) return;
    EXPECT_THAT(worker.out() + worker.err(), ::testing::Not(HasSubstr(store->secret())));
  }

  std::unique_ptr<SharedStore> store = GetParam().make();
  TempFolder folder;
  std::filesystem::path list = folder / "websites.txt";
};

// A site that answers its home page after a short wait with an address of its own.
class Site {
 public:
  explicit Site(int number, std::chrono::milliseconds answer_time = 30ms) {
    server_.server().Get("/", [this, number, answer_time](const httplib::Request&, httplib::Response& response) {
      std::this_thread::sleep_for(answer_time);
      response.set_content("<p>desk@site" + std::to_string(number) + ".test</p>", "text/html");
    });
    server_.start();
  }
  std::string url() const { return server_.url("/"); }
  std::size_t home_page_requests() const {
    const auto paths = server_.paths();
    return static_cast<std::size_t>(std::count(paths.begin(), paths.end(), "/"));
  }

 private:
  LoopbackServer server_;
};

TEST_P(QueueWorkers, SeveralWorkerProcessesDoEveryItemOfOneQueueOnceAndStoreEachResultOnce) {
  constexpr int SITES = 24;
  std::vector<std::unique_ptr<Site>> sites;
  std::vector<std::string> websites;
  for (int number = 1; number <= SITES; ++number) {
    sites.push_back(std::make_unique<Site>(number));
    websites.push_back(sites.back()->url());
  }
  enqueue(websites);
  EXPECT_EQ(only_run()["state"], "queued");

  std::vector<std::unique_ptr<RunningCli>> workers;
  for (int worker = 0; worker < 3; ++worker) {
    workers.push_back(std::make_unique<RunningCli>(with_db({"worker", "--jobs", "4", "--until-empty"})));
  }
  std::multiset<std::string> printed;
  for (auto& worker : workers) {
    ASSERT_EQ(worker->wait_for_exit(), 0) << worker->err();
    EXPECT_THAT(last_line(worker->err()), HasSubstr("Worker finished: no item is left to do;"));
    expect_no_secret(*worker);
    for (const auto& row : json_lines(worker->out())) {
      printed.insert(row["website"].get<std::string>());
      EXPECT_THAT(row["email"].get<std::string>(), ::testing::EndsWith(".test"));
    }
  }
  // Every website printed once in all, fetched once, and stored once.
  EXPECT_EQ(printed, std::multiset<std::string>(websites.begin(), websites.end()));
  for (const auto& site : sites) EXPECT_EQ(site->home_page_requests(), 1u) << site->url();
  EXPECT_EQ(store->single_value("SELECT COUNT(*) FROM website_scans"), std::to_string(SITES));
  EXPECT_EQ(store->single_value("SELECT COUNT(*) FROM job_items WHERE state <> 'done' OR attempts <> 1"), "0");

  const nlohmann::json run = only_run();
  EXPECT_EQ(run["state"], "finished");
  EXPECT_EQ(run["done"], SITES);
  EXPECT_EQ(run["pending"], 0);
  EXPECT_EQ(run["in_flight"], 0);
  EXPECT_EQ(run["account"]["emails"], SITES);
}

// A site whose home page is held unanswered until the test lets it answer.
class HeldSite {
 public:
  explicit HeldSite(const std::string& email) {
    server_.server().Get("/", [this, email](const httplib::Request&, httplib::Response& response) {
      ++requests_;
      while (!answering_ && !server_.stopping()) std::this_thread::sleep_for(10ms);
      response.set_content("<p>" + email + "</p>", "text/html");
    });
    server_.start();
  }
  std::string url() const { return server_.url("/"); }
  int requests() const { return requests_; }
  void answer() { answering_ = true; }

 private:
  std::atomic<bool> answering_{false};
  std::atomic<int> requests_{0};
  LoopbackServer server_;  // last, so that it stops before what its handler reads goes
};

TEST_P(QueueWorkers, AnItemWhoseWorkerWasKilledIsFinishedByAnotherOnceItsLeaseRunsOut) {
  // The home page hangs until the first worker is dead, then answers.
  HeldSite site("desk@lost.test");
  enqueue({site.url()});

  RunningCli doomed(with_db({"worker", "--lease-seconds", "2"}));
  wait_until([&] { return site.requests() > 0; }, "the first worker's request");
  EXPECT_EQ(only_run()["in_flight"], 1);
  kill(doomed.pid(), SIGKILL);
  EXPECT_EQ(doomed.wait_for_exit(), 128 + SIGKILL);
  EXPECT_EQ(doomed.out(), "");
  site.answer();

  const auto taken_over = std::chrono::steady_clock::now();
  const CliResult rescuer = run_cli(with_db({"worker", "--until-empty", "--lease-seconds", "2"}));
  ASSERT_EQ(rescuer.exit_code, 0) << rescuer.err;
  const auto lines = json_lines(rescuer.out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["email"], "desk@lost.test");
  // Not before the dead worker's lease ran out.
  EXPECT_GE(std::chrono::steady_clock::now() - taken_over, 1s);
  EXPECT_EQ(site.requests(), 2);

  // The lost try counts: two tries in all, one result.
  EXPECT_EQ(store->single_value("SELECT attempts FROM job_items"), "2");
  EXPECT_EQ(store->single_value("SELECT COUNT(*) FROM website_scans"), "1");
  const nlohmann::json run = only_run();
  EXPECT_EQ(run["state"], "finished");
  EXPECT_EQ(run["done"], 1);
}

TEST_P(QueueWorkers, AResultThatMeetsADroppedConnectionStaysOutAndItsItemIsDoneAgainOnceTheStoreIsBack) {
  HeldSite site("desk@dropped.test");
  enqueue({site.url()});

  RunningCli worker(with_db({"worker", "--until-empty", "--lease-seconds", "2"}));
  wait_until([&] { return site.requests() > 0; }, "the worker's request");
  if (!store->set_reachable(false)) GTEST_SKIP() << "a file store has no connection to drop";
  site.answer();
  wait_until([&] { return !worker.out().empty(); }, "the result the store could not take");
  wait_until([&] { return worker.err().find("The store cannot be reached") != std::string::npos; },
             "the worker's reconnection");
  store->set_reachable(true);

  // The refused result is printed with its refusal and counted; the item comes back and is stored once.
  EXPECT_EQ(worker.wait_for_exit(), 1);
  const auto rows = json_lines(worker.out());
  ASSERT_EQ(rows.size(), 2u) << worker.out();
  EXPECT_THAT(rows[0]["status"].get<std::string>(), ::testing::StartsWith("Could not save result: "));
  EXPECT_EQ(rows[1]["email"], "desk@dropped.test");
  EXPECT_EQ(last_line(worker.err()), "1 result could not be saved.");
  expect_no_secret(worker);
  EXPECT_EQ(site.requests(), 2);
  EXPECT_EQ(store->single_value("SELECT COUNT(*) FROM website_scans"), "1");
  EXPECT_EQ(store->single_value("SELECT attempts FROM job_items"), "2");
  EXPECT_EQ(only_run()["state"], "finished");
}

// A host that counts its requests in hand at once and notes when each began and ended.
class WatchedHost {
 public:
  WatchedHost(std::chrono::milliseconds answer_time, const std::string& robots_rules) {
    if (!robots_rules.empty()) server_.page("/robots.txt", robots_rules, "text/plain");
    server_.server().new_task_queue = [] { return new httplib::ThreadPool(16); };
    server_.server().Get(R"(/(\d+))", [this, answer_time](const httplib::Request&, httplib::Response& response) {
      const auto began = std::chrono::steady_clock::now();
      most_at_once_ = std::max(most_at_once_.load(), ++in_hand_);
      std::this_thread::sleep_for(answer_time);
      --in_hand_;
      {
        std::lock_guard lock(mutex_);
        visits_.push_back({began, std::chrono::steady_clock::now()});
      }
      response.set_content("<p>nothing here</p>", "text/html");
    });
    server_.start();
  }
  std::string url(int page) const { return server_.origin() + "/" + std::to_string(page); }
  int most_at_once() const { return most_at_once_; }
  // The shortest time between the end of one request and the start of the next.
  std::chrono::milliseconds shortest_pause() const {
    std::lock_guard lock(mutex_);
    auto visits = visits_;
    std::sort(visits.begin(), visits.end());
    auto shortest = std::chrono::milliseconds::max();
    for (std::size_t i = 1; i < visits.size(); ++i) {
      shortest = std::min(
          shortest, std::chrono::duration_cast<std::chrono::milliseconds>(visits[i].first - visits[i - 1].second));
    }
    return shortest;
  }
  std::size_t visits() const {
    std::lock_guard lock(mutex_);
    return visits_.size();
  }

 private:
  using Visit = std::pair<std::chrono::steady_clock::time_point, std::chrono::steady_clock::time_point>;
  LoopbackServer server_;
  std::atomic<int> in_hand_{0};
  std::atomic<int> most_at_once_{0};
  mutable std::mutex mutex_;
  std::vector<Visit> visits_;
};

TEST_P(QueueWorkers, OneHostSeesOneRequestAtATimeAndItsPauseBetweenThemAcrossWorkerProcesses) {
  const struct {
    const char* robots_rules;
    int pages;
    std::chrono::milliseconds least_pause;
  } cases[] = {
      {"", 5, 1000ms},
      {"User-agent: *\nCrawl-delay: 2.5\n", 3, 2500ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.robots_rules);
    // A store of its own per case; the old one goes first, with what it set in the environment.
    store.reset();
    store = GetParam().make();
    WatchedHost host(150ms, c.robots_rules);
    // Another host's item goes on meanwhile.
    Site other(1);
    std::vector<std::string> websites;
    for (int page = 1; page <= c.pages; ++page) websites.push_back(host.url(page));
    websites.push_back(other.url());
    enqueue(websites);

    RunningCli first(with_db({"worker", "--jobs", "4", "--until-empty"}));
    RunningCli second(with_db({"worker", "--jobs", "4", "--until-empty"}));
    ASSERT_EQ(first.wait_for_exit(), 0) << first.err();
    ASSERT_EQ(second.wait_for_exit(), 0) << second.err();

    EXPECT_EQ(host.visits(), static_cast<std::size_t>(c.pages));
    EXPECT_EQ(host.most_at_once(), 1);
    EXPECT_GE(host.shortest_pause(), c.least_pause);
    EXPECT_EQ(json_lines(first.out()).size() + json_lines(second.out()).size(), static_cast<std::size_t>(c.pages + 1));
    EXPECT_EQ(only_run()["done"], c.pages + 1);
  }
}

TEST_P(QueueWorkers, WorkersRefuseWrongOptionsAndAnEmptyQueueEndsAtOnce) {
  const struct {
    std::vector<std::string> args;
    std::string err;
  } refused[] = {
      {{"worker", "--jobs", "0"}, "--jobs must be a whole number from 1 to 32"},
      {{"worker", "--kinds", "websites,pdfs"}, "--kinds takes websites, maps or both, comma-separated, not \"pdfs\""},
      {{"worker", "--lease-seconds", "0"}, "--lease-seconds takes a whole number from 1 to 86400"},
      {{"enqueue", "scan-list"}, "expected scan-list FILE"},
      {{"enqueue", "directory", "x"}, "cannot enqueue \"directory\": expected scan-list or maps"},
      {{"enqueue", "maps", "cafes"}, "expected KEYWORD LOCATION or --queries FILE"},
  };
  for (const auto& c : refused) {
    const CliResult result = run_cli(with_db(c.args));
    EXPECT_EQ(result.exit_code, 2) << c.args[1];
    EXPECT_THAT(result.err, HasSubstr(c.err));
    EXPECT_EQ(result.out, "");
  }
  const CliResult idle = run_cli(with_db({"worker", "--until-empty"}));
  EXPECT_EQ(idle.exit_code, 0) << idle.err;
  EXPECT_EQ(idle.out, "");
  EXPECT_EQ(last_line(idle.err), "Worker finished: no item is left to do; 0 items done.");
}

TEST_P(QueueWorkers, AMapsRunIsQueuedWithItsQueriesAndLeftToMapsWorkers) {
  write_file(folder / "queries.txt", "cafes\tLeeds\nbakers\tYork\n");
  const CliResult enqueued = run_cli(
      with_db({"enqueue", "maps", "--queries", (folder / "queries.txt").string(), "--max", "5", "--no-enrich"}));
  ASSERT_EQ(enqueued.exit_code, 0) << enqueued.err;
  const nlohmann::json run = only_run();
  EXPECT_EQ(run["kind"], "maps");
  EXPECT_EQ(run["state"], "queued");
  EXPECT_EQ(run["pending"], 2);
  // A website worker leaves map items alone.
  const CliResult websites_only = run_cli(with_db({"worker", "--until-empty"}));
  EXPECT_EQ(websites_only.exit_code, 0) << websites_only.err;
  EXPECT_EQ(only_run()["pending"], 2);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, QueueWorkers,
    ::testing::Values(StoreKind{"Sqlite", [] { return std::unique_ptr<SharedStore>(std::make_unique<SqliteStore>()); }},
                      StoreKind{"Postgres",
                                [] { return std::unique_ptr<SharedStore>(std::make_unique<PostgresStore>()); }}),
    [](const ::testing::TestParamInfo<StoreKind>& kind) { return std::string(kind.param.name); });

}  // namespace
}  // namespace ft::test
