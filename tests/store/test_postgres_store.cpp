#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "database_failure.h"
#include "store/cell_match.h"
#include "store/duplicate_queries.h"
#include "store/open_database.h"
#include "store/postgres_database.h"
#include "store/postgres_functions.h"
#include "store/postgres_row_watch.h"
#include "store/postgres_schema.h"
#include "store_backends.h"

namespace ft {
namespace {

using test::failure_of;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

test::PostgresServer& server() { return test::PostgresServer::instance(); }

std::vector<std::string> texts(const std::vector<Record>& rows, const std::string& column) {
  std::vector<std::string> values;
  for (const auto& row : rows) values.push_back(row.text(column));
  return values;
}

TEST(PostgresStore, HasTheSqliteTablesColumnsAndIndexes) {
  test::PostgresBackendStore store;
  store.open();
  const auto tables =
      store.query("SELECT table_name FROM information_schema.tables WHERE table_schema = 'public' ORDER BY table_name");
  EXPECT_THAT(texts(tables, "table_name"),
              ElementsAre("directory_leads", "host_turns", "job_item_counts", "job_item_hosts", "job_items", "job_runs",
                          "leads", "runs", "website_scans"));
  const auto columns = store.query(
      "SELECT column_name || ' ' || data_type AS c FROM information_schema.columns WHERE table_name = 'runs' "
      "ORDER BY ordinal_position");
  EXPECT_THAT(texts(columns, "c"),
              ElementsAre("id bigint", "keyword text", "location text", "max_results bigint", "status text",
                          "total_saved bigint", "total_duplicates bigint", "started_at text", "completed_at text"));
  const auto indexes = store.query("SELECT indexname FROM pg_indexes WHERE schemaname = 'public' ORDER BY 1");
  EXPECT_THAT(texts(indexes, "indexname"),
              ElementsAre("directory_leads_pkey", "directory_leads_provider_source_id_key", "host_turns_pkey",
                          "job_item_counts_pkey", "job_item_hosts_pkey", "job_items_by_state", "job_items_claimable",
                          "job_items_leased", "job_items_pkey", "job_items_run_id_position_key", "job_runs_pkey",
                          "leads_maps_url_key", "leads_name_address", "leads_phone", "leads_pkey", "leads_website",
                          "runs_pkey", "website_scans_pkey", "website_scans_website_key"));
}

// Each lookup of a duplicate rule is answered by its index, as on SQLite.
TEST(PostgresStore, EveryDuplicateLookupSearchesAnIndex) {
  test::PostgresBackendStore store;
  store.open();
  const struct {
    const char* sql;
    const char* arguments;
    const char* index;
  } lookups[] = {
      {duplicate_queries::SAME_MAPS_URL, "('https://maps.example/1')", "leads_maps_url_key"},
      {duplicate_queries::SAME_WEBSITE, "('https://site.example/')", "leads_website"},
      {duplicate_queries::SAME_PHONE, "('+1 555')", "leads_phone"},
      {duplicate_queries::SAME_NAME_AND_ADDRESS, "('Acme', '1 Main St')", "leads_name_address"},
  };
  pg::Connection connection(store.locator());
  // A table this small would be read whole; the question is whether the index fits the lookup.
  connection.exec("SET enable_seqscan = off");
  for (const auto& lookup : lookups) {
    SCOPED_TRACE(lookup.sql);
    connection.exec("PREPARE lookup AS " + postgres_sql(lookup.sql));
    const pg::Result plan = connection.exec(std::string("EXPLAIN EXECUTE lookup") + lookup.arguments);
    connection.exec("DEALLOCATE lookup");
    std::string text;
    for (int row = 0; row < plan.rows(); ++row) text += std::string(plan.text(row, 0)) + "\n";
    EXPECT_THAT(text, HasSubstr(lookup.index));
    EXPECT_THAT(text, Not(HasSubstr("Seq Scan")));
  }
}

// Many programs find the same business at once; each rule alone is enough to make it one row.
TEST(PostgresStore, SaversRacingWithTheSameLeadStoreItOnce) {
  test::PostgresBackendStore store;
  constexpr int SAVERS = 6;
  std::vector<std::unique_ptr<Database>> databases;
  for (int i = 0; i < SAVERS; ++i) databases.push_back(store.open());
  const struct {
    const char* shared;
    // Gives saver `saver` of round `round` the trait all savers of that round share.
    void (*share)(Lead&, int round, int saver);
  } rules[] = {
      {"maps_url", [](Lead& l, int r, int) { l.maps_url = "https://maps.example/" + std::to_string(r); }},
      {"website", [](Lead& l, int r, int) { l.website = "https://site-" + std::to_string(r) + ".example/"; }},
      {"phone", [](Lead& l, int r, int) { l.phone = "+1 555 " + std::to_string(r); }},
      {"name and address in either case",
       [](Lead& l, int r, int s) {
         l.name = (s % 2 ? "ACME " : "acme ") + std::to_string(r);
         l.address = s % 2 ? "1 MAIN ST" : "1 Main St";
       }},
  };
  constexpr int ROUNDS = 10;
  for (const auto& rule : rules) {
    SCOPED_TRACE(rule.shared);
    for (int round = 0; round < ROUNDS; ++round) {
      std::atomic<int> saved{0};
      std::barrier start(SAVERS);
      std::vector<std::thread> savers;
      for (int saver = 0; saver < SAVERS; ++saver) {
        savers.emplace_back([&, saver] {
          // Every other trait differs between the savers, so only the shared one can find the twin.
          Lead lead;
          lead.name = std::string(rule.shared) + " " + std::to_string(round) + " saver " + std::to_string(saver);
          lead.maps_url = lead.name;
          rule.share(lead, round, saver);
          start.arrive_and_wait();
          if (databases[static_cast<std::size_t>(saver)]->save_lead(lead)) ++saved;
        });
      }
      for (auto& saver : savers) saver.join();
      EXPECT_EQ(saved, 1) << "round " << round;
    }
  }
  EXPECT_EQ(databases.front()->get_leads().size(), std::size(rules) * ROUNDS);
}

TEST(PostgresStore, ProgramsOpeningAFreshDatabaseTogetherAllSucceed) {
  const std::string url = server().fresh_database_url();
  constexpr int OPENERS = 6;
  std::atomic<int> opened{0};
  std::barrier start(OPENERS);
  std::vector<std::thread> openers;
  for (int i = 0; i < OPENERS; ++i) {
    openers.emplace_back([&] {
      start.arrive_and_wait();
      try {
        PostgresDatabase database(url);
        ++opened;
      } catch (const DatabaseError& error) {
        ADD_FAILURE() << error.what();
      }
    });
  }
  for (auto& opener : openers) opener.join();
  EXPECT_EQ(opened, OPENERS);
}

TEST(PostgresStore, RefusedAndUnreachableServersNameHostAndDatabaseButNeverThePassword) {
  const std::string database = server().create_database();
  const std::string secret = "Tr0ub4dor-and-3";
  const std::string cases[] = {
      server().url(database, test::PostgresServer::USER, secret),
      "postgresql://" + std::string(test::PostgresServer::USER) + ":" + secret + "@127.0.0.1:1/" + database,
  };
  for (const auto& url : cases) {
    const auto error = failure_of([&] { open_database(url); });
    EXPECT_THAT(error.what(), HasSubstr("127.0.0.1"));
    EXPECT_THAT(error.what(), HasSubstr(database));
    EXPECT_THAT(error.what(), Not(HasSubstr(secret)));
  }
  const auto opened = open_database(server().url(database));
  EXPECT_THAT(opened->location(), Not(HasSubstr(server().password())));
  EXPECT_THAT(opened->location(), HasSubstr(database));
}

// A role that may read but not write or create: a database without the schema is refused with
// what to do; one with it is read, and saves fail.
TEST(PostgresStore, AReadOnlyRoleReadsAStoreButCannotCreateOrWriteOne) {
  test::PostgresBackendStore store;
  store.open()->save_website_scan({"https://a.example/", "", "", "", "", "Done"});
  const std::string bare = server().create_database();
  {
    pg::Connection admin(server().admin_conninfo(store.database()));
    admin.exec(
        "DO $$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'ft_reader') THEN "
        "CREATE ROLE ft_reader LOGIN PASSWORD 'reader-secret'; END IF; END$$");
    admin.exec("GRANT SELECT ON ALL TABLES IN SCHEMA public TO ft_reader");
  }
  const auto reader = open_database(server().url(store.database(), "ft_reader", "reader-secret"));
  EXPECT_EQ(reader->get_scans().size(), 1u);
  const auto refused = failure_of([&] { reader->save_website_scan({"https://b.example/", "", "", "", "", "Done"}); });
  EXPECT_EQ(refused.sqlstate(), "42501");

  const auto missing = failure_of([&] { open_database(server().url(bare, "ft_reader", "reader-secret")); });
  EXPECT_THAT(missing.what(), HasSubstr("lacks Ferntrace's tables"));
  EXPECT_THAT(missing.what(), HasSubstr(bare));
  EXPECT_THAT(missing.what(), Not(HasSubstr("reader-secret")));
}

TEST(PostgresStore, AnOperationOnADroppedConnectionFailsAndTheNextReconnects) {
  test::PostgresBackendStore store;
  const auto database = store.open();
  database->save_website_scan({"https://a.example/", "", "", "", "", "Done"});
  pg::Connection(server().admin_conninfo("postgres"))
      .exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = $1", {store.database()});
  const auto error = failure_of([&] { database->save_website_scan({"https://b.example/", "", "", "", "", "Done"}); });
  EXPECT_EQ(error.sqlstate(), pg::SQLSTATE_CONNECTION_LOST);
  database->save_website_scan({"https://c.example/", "", "", "", "", "Done"});
  const auto scans = database->get_scans();
  ASSERT_EQ(scans.size(), 2u);
  EXPECT_EQ(scans[0].text("website"), "https://c.example/");
}

// The server's functions must read a cell exactly as the C++ side does.
TEST(PostgresStore, TheServersNumberOrderAndFilterAgreeWithTheWindows) {
  pg::Connection connection(server().fresh_database_url());
  for (const auto& statement : postgres_function_statements()) connection.exec(statement);
  const char* cells[] = {"9",       "-4.5",  "1e3",    "(128)",  "(1,204)", "(12,345,678)", "",       "nan", "inf",
                         "4 stars", "1,204", "(1,20)", "(,123)", "()",      ".5",           "5.",     "+5",  " 5",
                         "1e",      "0x10",  "1e400",  "1E-3",   "-0",      "(-3)",         "1e0005", "１２"};
  for (const char* cell : cells) {
    SCOPED_TRACE(cell);
    const pg::Result result = connection.exec(std::string("SELECT ") + POSTGRES_SORT_NUMBER + "($1)", {cell});
    const auto expected = sort_number(cell);
    if (expected) {
      ASSERT_FALSE(result.is_null(0, 0));
      EXPECT_DOUBLE_EQ(std::stod(std::string(result.text(0, 0))), *expected);
    } else {
      EXPECT_TRUE(result.is_null(0, 0)) << result.text(0, 0);
    }
  }
}

TEST(PostgresStore, TheServersFilterMatchesTheCellsTheWindowsFilterMatches) {
  test::PostgresBackendStore store;
  const auto database = store.open();
  const std::vector<std::string> cells = {"STRAẞE 5", "école", "e", "ÄRZTE Köln", "ΟΔΟΣ",         "ſ",
                                          "S",        "Μ",     "ǅ", "K",          "\xE2\x84\xAA", "best seo agency"};
  for (const auto& cell : cells) {
    Lead lead;
    lead.name = cell;
    lead.maps_url = "https://maps.example/" + cell;
    ASSERT_TRUE(database->save_lead(lead));
  }
  const RecordPages& pages = *database->record_pages();
  for (const char* typed :
       {"straße", "ÉCOLE", "é", "ärzte", "σ", "ς", "s", "ſ", "µ", "ǆ", "k", "SEO", "\xE2\x84\xAA"}) {
    SCOPED_TRACE(typed);
    const RowView view{StoredTable::leads, {"name"}, typed, -1, false, 0};
    std::vector<std::string> shown;
    for (const auto& row : pages.rows_with_ids(view, pages.ids_in_view(view))) shown.push_back(row.cells.at(0));
    std::vector<std::string> expected;
    for (const auto& cell : cells) {
      if (CellFilter(typed).matches(cell)) expected.push_back(cell);
    }
    EXPECT_EQ(shown, expected);
  }
}

// A window learns of rows other programs save, table by table, and again after its connection
// to the server was lost.
TEST(PostgresStore, AWatchHearsOfEachTableSavedToAndListensAgainAfterALostConnection) {
  test::PostgresBackendStore store;
  const auto database = store.open();
  std::mutex mutex;
  std::condition_variable heard_one;
  std::vector<StoredTable> heard;
  PostgresRowWatch watch(store.locator(), [&](StoredTable table) {
    std::lock_guard lock(mutex);
    heard.push_back(table);
    heard_one.notify_all();
  });
  const auto hears = [&](StoredTable table, const std::function<void()>& save) {
    // The watch may still be connecting: save until it hears, as new rows keep coming in practice.
    for (int attempt = 0; attempt < 100; ++attempt) {
      save();
      std::unique_lock lock(mutex);
      if (heard_one.wait_for(lock, std::chrono::milliseconds(100),
                             [&] { return std::find(heard.begin(), heard.end(), table) != heard.end(); })) {
        heard.clear();
        return true;
      }
    }
    return false;
  };
  int saves = 0;
  const auto save_scan = [&] {
    database->save_website_scan({"https://" + std::to_string(++saves) + ".example/", "", "", "", "", "Done"});
  };
  EXPECT_TRUE(hears(StoredTable::website_scans, save_scan));
  EXPECT_TRUE(hears(StoredTable::directory_leads, [&] {
    DirectoryRow row;
    row.provider = "goodfirms";
    row.source_id = std::to_string(++saves);
    database->save_directory_lead(row);
  }));
  pg::Connection(server().admin_conninfo("postgres"))
      .exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = $1 AND pid <> pg_backend_pid()",
            {store.database()});
  EXPECT_TRUE(hears(StoredTable::leads, [&] {
    Lead lead;
    lead.maps_url = "https://maps.example/" + std::to_string(++saves);
    try {
      database->save_lead(lead);
    } catch (const DatabaseError&) {
      // The saver's own pooled connection was dropped too: its next save connects again.
    }
  }));
}

// A server that takes the connection and never answers: the watch of a closing window gives up
// at once instead of waiting out the connection's time limit.
TEST(PostgresStore, AWatchStillConnectingStopsAtOnce) {
  const int silent = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(listen(silent, 4), 0);
  ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&address), &size), 0);
  const std::string url = "postgresql://nobody@127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/none";
  std::atomic<int> heard{0};
  const auto started = std::chrono::steady_clock::now();
  {
    PostgresRowWatch watch(url, [&](StoredTable) { ++heard; });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(heard, 0);
  close(silent);
}

}  // namespace
}  // namespace ft
