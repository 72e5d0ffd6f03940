/*
 * Checks the queue that records a run, its items and how each item ended, so that a run can be
 * continued later. A run is created with its items pending; next_items pages through them by
 * position, and finish_item or finish_scan_item ends one try. Summaries then add up the states,
 * outcomes and counts. The fixture's tests run on each backend, while the rest work on SQLite
 * files directly to try altered rows, stores with older tables and files that cannot be written
 * to.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "store/schema.h"
#include "store/sqlite_connection.h"
#include "store/sqlite_database.h"
#include "store/sqlite_run_queue.h"
#include "store_backends.h"
#include "support/ordinary_user.h"
#include "support/temp_folder.h"

namespace ft {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// Keeps just the item texts, in the order the queue gave them, so a test can compare paging and
// order at once.
std::vector<std::string> items_of(const std::vector<RunItem>& items) {
  std::vector<std::string> texts;
  for (const auto& item : items) texts.push_back(item.item);
  return texts;
}

// The contact fields stay empty because the queue is told the outcome separately and does not need
// them here.
ScanRow row_for(const std::string& website, const std::string& status) { return {website, "", "", "", "", status}; }

// Opens a connection of its own, so it sees what is really stored in the file. The query must give
// at least one row with a number in its first column.
std::int64_t count_rows(const std::filesystem::path& path, const std::string& sql) {
  sqlite::Connection connection(path);
  sqlite::Statement select = connection.prepare(sql);
  select.step();
  return std::stoll(std::string(select.column_text(0)));
}

// As each member is built from the one before, their order must stay. The queue belongs to the
// opened database, so a scan row and its item's mark can be written through the same store.
class RunQueueTest : public ::testing::TestWithParam<std::string> {
 protected:
  // The default inputs are the same for each call, which makes runs count as being on the same
  // inputs; a test that wants an unrelated run passes its own.
  std::int64_t new_run(std::vector<std::string> items, std::string inputs = R"({"file":"/lists/a.txt"})") {
    return queue.create_run({RunKind::website_scan, std::move(inputs), R"({"jobs":4})", "abc", std::move(items)});
  }

  std::unique_ptr<test::BackendStore> store = test::make_backend_store(GetParam());
  std::unique_ptr<Database> opened = store->open();
  Database& database = *opened;
  const RunQueue& queue = database.run_queue();
};

INSTANTIATE_TEST_SUITE_P(Backends, RunQueueTest, test::EVERY_BACKEND, test::backend_name);

TEST_P(RunQueueTest, ARunIsWrittenWithAllItemsPendingAndPagedInOrder) {
  const std::int64_t run = new_run({"https://a.example/", "https://b.example/", "https://c.example/"});
  const auto first = queue.next_items(run, WantedItems::pending, 0, 2);
  EXPECT_THAT(items_of(first), ElementsAre("https://a.example/", "https://b.example/"));
  // Positions count from 1, so 0 as the starting point means from the beginning, and the last
  // position of one page is the starting point of the next.
  EXPECT_EQ(first[1].position, 2);
  EXPECT_THAT(items_of(queue.next_items(run, WantedItems::pending, first.back().position, 2)),
              ElementsAre("https://c.example/"));

  const auto summary = queue.find_run(run);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->kind, "website_scan");
  EXPECT_EQ(summary->inputs, R"({"file":"/lists/a.txt"})");
  EXPECT_EQ(summary->settings, R"({"jobs":4})");
  EXPECT_EQ(summary->fingerprint, "abc");
  EXPECT_EQ(summary->state, "running");
  EXPECT_FALSE(summary->started_at.empty());
  EXPECT_TRUE(summary->ended_at.empty());
  EXPECT_EQ(summary->items, 3);
  EXPECT_EQ(summary->pending, 3);
  // An id without a run gives an empty result and not an error.
  EXPECT_FALSE(queue.find_run(run + 1));
}

TEST_P(RunQueueTest, AScanRowAndItsDoneMarkAreStoredTogetherAndOnlyOnce) {
  const std::int64_t run = new_run({"https://a.example/", "https://b.example/"});
  const auto items = queue.next_items(run, WantedItems::pending, 0, 10);
  // The last argument tells whether the try failed, the outcome to count and the error text. The
  // result is true when this call was the one that ended the item.
  EXPECT_TRUE(queue.finish_scan_item(items[0], row_for("https://a.example/", "Contacts found"), {false, "emails", ""}));
  // The same item ended again writes nothing: no second row, no second try.
  EXPECT_FALSE(queue.finish_scan_item(items[0], row_for("https://a.example/", "Again"), {false, "emails", ""}));
  EXPECT_EQ(database.get_scans().size(), 1u);
  EXPECT_EQ(database.get_scans()[0].text("status"), "Contacts found");
  EXPECT_THAT(items_of(queue.next_items(run, WantedItems::pending, 0, 10)), ElementsAre("https://b.example/"));

  // A row the store refuses leaves the item pending: never done without its row.
  store->refuse_inserts("website_scans");
  // The row and the done mark succeed or fail as one. If the mark were kept without the row, the
  // run would skip b from then on and its result would be lost.
  EXPECT_THROW(queue.finish_scan_item(items[1], row_for("https://b.example/", "Contacts found"), {false, "emails", ""}),
               DatabaseError);
  EXPECT_THAT(items_of(queue.next_items(run, WantedItems::pending, 0, 10)), ElementsAre("https://b.example/"));
  const auto summary = queue.find_run(run);
  EXPECT_EQ(summary->done, 1);
  EXPECT_EQ(summary->pending, 1);
}

TEST_P(RunQueueTest, AFailedItemIsRetriedUntilItsThirdTryAndTheAccountFollowsItsLastOutcome) {
  // Three items for three histories: a succeeds at once, b on its second try, and c fails three
  // times.
  const std::int64_t run = new_run({"https://a.example/", "https://b.example/", "https://c.example/"});
  const auto items = queue.next_items(run, WantedItems::pending, 0, 10);
  queue.finish_scan_item(items[0], row_for("https://a.example/", "Contacts found"), {false, "emails", ""});
  queue.finish_scan_item(items[1], row_for("https://b.example/", "Failed: x"), {true, "timed_out", "Failed: x"});
  queue.finish_scan_item(items[2], row_for("https://c.example/", "Failed: y"), {true, "http_error", "Failed: y"});
  // Retryable items are the failed ones with tries left; the finished item a is not among them.
  EXPECT_THAT(items_of(queue.next_items(run, WantedItems::retryable, 0, 10)),
              ElementsAre("https://b.example/", "https://c.example/"));

  // b succeeds on its second try; c fails twice more and then stays failed.
  auto retry = queue.next_items(run, WantedItems::retryable, 0, 10);
  queue.finish_scan_item(retry[0], row_for("https://b.example/", "Contacts found"), {false, "phones_only", ""});
  queue.finish_scan_item(retry[1], row_for("https://c.example/", "Failed: y"), {true, "http_error", "Failed: y"});
  retry = queue.next_items(run, WantedItems::retryable, 0, 10);
  ASSERT_THAT(items_of(retry), ElementsAre("https://c.example/"));
  // The item carries the number of tries already ended, so 2 here means that the next one is its
  // last.
  EXPECT_EQ(retry[0].attempts, 2);
  queue.finish_scan_item(retry[0], row_for("https://c.example/", "Failed: z"), {true, "not_html", "Failed: z"});
  // After three failed tries c is no longer offered, yet it still counts as failed in the summary.
  EXPECT_TRUE(queue.next_items(run, WantedItems::retryable, 0, 10).empty());

  const auto summary = queue.find_run(run);
  EXPECT_EQ(summary->done, 2);
  EXPECT_EQ(summary->failed, 1);
  EXPECT_EQ(summary->pending, 0);
  // Each item is counted once, under its latest outcome. b has left "timed_out" for "phones_only"
  // and c has gone from "http_error" to "not_html", so the three counts add up to the three items.
  EXPECT_THAT(summary->account, ElementsAre(Pair("emails", 1), Pair("not_html", 1), Pair("phones_only", 1)));
  // Read straight from the table, to show that the error text and the number of tries are those of
  // the last try.
  const auto error = store->query("SELECT last_error, attempts FROM job_items WHERE item = 'https://c.example/'");
  ASSERT_EQ(error.size(), 1u);
  EXPECT_EQ(error[0].text("last_error"), "Failed: z");
  EXPECT_EQ(error[0].text("attempts"), "3");
}

TEST_P(RunQueueTest, ATrysCountsReplaceThoseOfTheItemsEarlierTryAndAreSummedOverFinishedItems) {
  const std::int64_t run = queue.create_run({RunKind::maps, "{}", "{}", "", {"q1", "q2", "q3"}});
  const auto items = queue.next_items(run, WantedItems::pending, 0, 10);
  // A failed try stores its counts too. They have to disappear when q1 is tried again, or its two
  // found places would be counted twice.
  queue.finish_item(items[0], {true, "failed", "no page", {{"found", 2}, {"failed", 2}}});
  queue.finish_item(items[1], {false, "searched", "", {{"found", 3}, {"saved", 3}}});
  const auto retry = queue.next_items(run, WantedItems::retryable, 0, 10);
  ASSERT_THAT(items_of(retry), ElementsAre("q1"));
  EXPECT_TRUE(queue.finish_item(retry[0], {false, "searched", "", {{"found", 2}, {"saved", 1}, {"duplicates", 1}}}));
  // A done item ends no second try, and its counts stay.
  EXPECT_FALSE(queue.finish_item(retry[0], {false, "searched", "", {{"found", 9}}}));

  const auto summary = queue.find_run(run);
  EXPECT_EQ(summary->done, 2);
  EXPECT_EQ(summary->pending, 1);
  // Found is 3 from q2 plus 2 from q1's second try, and saved is 3 plus 1. The "failed" count of
  // q1's first try is gone, and the late 9 was not added.
  EXPECT_THAT(summary->counts, ElementsAre(Pair("duplicates", 1), Pair("found", 5), Pair("saved", 4)));
  // The list of runs adds up the counts by the same rule as the single summary.
  EXPECT_THAT(queue.list_runs().front().counts, ElementsAre(Pair("duplicates", 1), Pair("found", 5), Pair("saved", 4)));
}

// Two runs share their inputs and a third differs, so the search has to tell runs apart by inputs
// and by kind and then take the newest.
TEST_P(RunQueueTest, StatesAndTheLatestUnfinishedRunOnTheSameInputs) {
  const std::int64_t older = new_run({"https://a.example/"});
  const std::int64_t newer = new_run({"https://a.example/"});
  const std::int64_t other = new_run({"https://a.example/"}, R"({"file":"/lists/b.txt"})");
  EXPECT_EQ(queue.latest_unfinished_run(RunKind::website_scan, R"({"file":"/lists/a.txt"})"), newer);
  EXPECT_FALSE(queue.latest_unfinished_run(RunKind::maps, R"({"file":"/lists/a.txt"})"));

  queue.finish_scan_item(queue.next_items(newer, WantedItems::pending, 0, 1)[0], row_for("https://a.example/", "x"),
                         {false, "nothing_found", ""});
  // Once the newer run is finished it is passed over, and the older one on the same inputs is
  // found instead.
  queue.set_run_state(newer, run_state::FINISHED);
  EXPECT_EQ(queue.latest_unfinished_run(RunKind::website_scan, R"({"file":"/lists/a.txt"})"), older);

  // Stopping sets the end time, and going back to running clears it, so a continued run does not
  // look ended.
  queue.set_run_state(older, run_state::STOPPED);
  EXPECT_FALSE(queue.find_run(older)->ended_at.empty());
  queue.set_run_state(older, run_state::RUNNING);
  EXPECT_TRUE(queue.find_run(older)->ended_at.empty());

  std::vector<std::int64_t> ids;
  for (const auto& run : queue.list_runs()) ids.push_back(run.id);
  // Runs are listed oldest first, whatever their state.
  EXPECT_THAT(ids, ElementsAre(older, newer, other));
  EXPECT_EQ(queue.list_runs()[1].state, "finished");
}

// SQLite keeps whatever a column is given: a text count, bytes that are not UTF-8.
TEST(SqliteRunQueue, StoredRowsOfAnotherHandAreReadWithoutTrust) {
  test::TempFolder folder;
  const auto path = folder / "leads.db";
  SqliteDatabase database(path);
  const RunQueue& queue = database.run_queue();
  const std::int64_t run =
      queue.create_run({RunKind::website_scan, "{}", "{}", "", {"https://a.example/", "https://b.example/"}});
  {
    sqlite::Connection connection(path);
    // The first item gets a state the queue does not know and a number of tries that is not a
    // number. Neither may make reading fail.
    connection.execute("UPDATE job_items SET state = 'archived', attempts = 'many' WHERE position = 1");
    connection.execute("UPDATE job_runs SET inputs = CAST(X'66ff6f' AS TEXT)");
  }
  const auto summary = queue.find_run(run);
  EXPECT_EQ(summary->items, 2);
  EXPECT_EQ(summary->pending, 1);
  // The unknown state counts towards the total of 2 but towards none of the three states, so the
  // states need not add up to the number of items.
  EXPECT_EQ(summary->done + summary->failed, 0);
  // The byte that is not UTF-8 is read as U+FFFD, so callers get valid text.
  EXPECT_EQ(summary->inputs, "f\xEF\xBF\xBDo");
  EXPECT_THAT(items_of(queue.next_items(run, WantedItems::pending, 0, 10)), ElementsAre("https://b.example/"));
}

TEST(RunQueueSchema, AStoreOfAnOlderVersionOpensAndGainsTheQueueTables) {
  test::TempFolder folder;
  const auto path = folder / "leads.db";
  {
    sqlite::Connection connection(path);
    // Builds the store from the result tables alone, with one row in it and no queue tables,
    // before anything of the queue opens the file.
    for (const char* statement : CREATE_TABLE_STATEMENTS) connection.execute(statement);
    connection.execute("INSERT INTO website_scans (website, status) VALUES ('https://old.example/', 'Done')");
  }
  SqliteDatabase database(path);
  SqliteRunQueue queue(path);
  EXPECT_TRUE(queue.list_runs().empty());
  // Creating a run shows that the queue tables can be written to and are not merely present.
  const std::int64_t run = queue.create_run({RunKind::website_scan, "{}", "{}", "", {"https://new.example/"}});
  EXPECT_EQ(queue.find_run(run)->pending, 1);
  EXPECT_EQ(database.get_scans().size(), 1u);
  // The four result tables keep their columns.
  EXPECT_EQ(count_rows(path, "SELECT COUNT(*) FROM pragma_table_info('website_scans')"), 8);
  EXPECT_EQ(count_rows(path, "SELECT COUNT(*) FROM pragma_table_info('runs')"), 9);
}

TEST(RunQueueSchema, AReadOnlyStoreStillShowsItsRowsAndRuns) {
  struct Case {
    const char* store;
    bool with_runs;
    const char* dropped;  // the queue tables that store's version did not have yet
  };
  // The cases go back in steps: all queue tables present, the counts table missing, and none of
  // them present.
  const Case cases[] = {{"a store with runs", true, ""},
                        {"a store with runs but no counts", true, "job_item_counts"},
                        {"a store of an older version", false, "job_item_counts job_items job_runs"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.store);
    const bool with_runs = c.with_runs;
    test::TempFolder folder;
    const auto path = folder / "leads.db";
    if (with_runs) {
      // The braces matter: with round brackets this statement would declare a new variable called
      // path instead of opening the store at that path.
      SqliteDatabase{path};
      SqliteRunQueue(path).create_run({RunKind::website_scan, "{}", "{}", "", {"https://a.example/"}});
    } else {
      sqlite::Connection connection(path);
      for (const char* statement : CREATE_TABLE_STATEMENTS) connection.execute(statement);
    }
    SqliteDatabase(path).get_scans();
    {
      sqlite::Connection connection(path);
      connection.execute("INSERT INTO website_scans (website, status) VALUES ('https://old.example/', 'Done')");
      // The names are split at spaces, so the empty text drops nothing. This comes after the
      // stores were opened above, since opening can add the missing tables again.
      std::istringstream dropped(c.dropped);
      for (std::string table; dropped >> table;) connection.execute(("DROP TABLE IF EXISTS " + table).c_str());
    }
    // Others may enter the folder and read the file but write to neither, so opening the store
    // cannot add tables for an ordinary user.
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
    std::filesystem::permissions(path, std::filesystem::perms(0444));

    const std::string outcome = test::run_as_ordinary_user([&] {
      // An error becomes part of the returned text, so a store that does not open shows its
      // message in the failed comparison.
      try {
        SqliteDatabase database(path);
        SqliteRunQueue queue(path);
        return std::to_string(database.get_scans().size()) + " row;" + std::to_string(queue.list_runs().size()) +
               " runs";
      } catch (const DatabaseError& error) {
        return std::string("error: ") + error.what();
      }
    });
    // Missing queue tables read as no runs, and a missing counts table does not hide the run
    // itself.
    EXPECT_EQ(outcome, with_runs ? "1 row;1 runs" : "1 row;0 runs");
  }
}

}  // namespace
}  // namespace ft
