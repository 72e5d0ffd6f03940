/*
 * Keeps runs and their items in the SQLite store, from queueing through each try to the summaries
 * read back. A run is written together with its items; callers then page through the pending or
 * retryable ones and report each try, which moves the item to done or failed. Each public
 * operation opens its own connection and works in one transaction, so the object holds only the
 * path and all shared state lives in the file. Summaries are not stored but counted from the item
 * rows at each read, so they follow whatever the tries have left there.
 */
#include "store/sqlite_run_queue.h"

#include <map>
#include <variant>

#include "store/sqlite_connection.h"
#include "store/timestamp.h"
#include "store/website_scan_write.h"

namespace ft {

namespace {

using sqlite::Connection;
using sqlite::Statement;
using sqlite::Transaction;

constexpr std::string_view PENDING = "pending";
constexpr std::string_view DONE = "done";
constexpr std::string_view FAILED = "failed";

// Stored rows may come from another version or another hand: a count that is not a whole number
// reads as 0.
std::int64_t whole_number(const Record& record, std::string_view name) {
  // A missing field, a NULL, a real number and a text such as "3" all give 0; only a stored
  // integer passes.
  const Value* value = record.find(name);
  if (!value) return 0;
  if (const auto* number = std::get_if<std::int64_t>(value)) return *number;
  return 0;
}

// A read-only store written before runs were kept has no queue tables; it simply has no runs.
bool has_queue_tables(Connection& connection) {
  // Both tables must exist: one alone counts 1 and reads as no queue. Callers ask this first
  // because preparing a query on a missing table fails.
  Statement count = connection.prepare(
      "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN ('job_runs', 'job_items')");
  return count.step() && whole_number(count.row(), "COUNT(*)") == 2;
}

// The counts table came after the first queue tables; a read-only store may lack it alone.
bool has_counts_table(Connection& connection) {
  Statement count =
      connection.prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'job_item_counts'");
  return count.step() && whole_number(count.row(), "COUNT(*)") == 1;
}

// The try's counts take the place of the item's earlier ones.
void store_counts(Connection& connection, const RunItem& item, const ItemCounts& counts) {
  // Deleting first matters when the new try reports fewer names: a name counted only by the
  // earlier try would otherwise stay and be added into the run's sums.
  Statement remove = connection.prepare("DELETE FROM job_item_counts WHERE item_id = ?");
  remove.bind(1, item.id);
  remove.step();
  for (const auto& [name, count] : counts) {
    Statement insert =
        connection.prepare("INSERT OR REPLACE INTO job_item_counts (item_id, name, count) VALUES (?, ?, ?)");
    insert.bind(1, item.id);
    insert.bind(2, name);
    insert.bind(3, count);
    insert.step();
  }
}

// Marks the end of one try; only an item not yet done can end, so no item is done twice.
bool end_try(Connection& connection, const RunItem& item, const ItemResult& result) {
  // The test for 'done' sits in the update itself, so check and change are one step. Each ended
  // try adds to attempts, success included: an item that fails once and then succeeds ends with 2
  // more than it began with. Clearing claimed_until and worker gives up the item's claim along
  // with the try.
  Statement update = connection.prepare(
      "UPDATE job_items SET state = ?, attempts = attempts + 1, outcome = ?, last_error = ?, updated_at = ?, "
      "claimed_until = NULL, worker = NULL WHERE id = ? AND state <> 'done'");
  update.bind(1, result.failed ? FAILED : DONE);
  update.bind(2, result.outcome);
  update.bind(3, result.error);
  update.bind(4, utc_timestamp_now());
  update.bind(5, item.id);
  update.step();
  // This must be read before the counts are stored, since their deletes and inserts replace the
  // connection's number of changed rows. Zero means the item was already done or its id is not
  // there, and nothing further is written.
  if (connection.changes() == 0) return false;
  store_counts(connection, item, result.counts);
  return true;
}

}  // namespace

SqliteRunQueue::SqliteRunQueue(std::filesystem::path db_path) : db_path_(std::move(db_path)) {}

// The run and its items are committed together, so no reader finds a run with only part of its
// items.
std::int64_t SqliteRunQueue::create_run(const NewRun& run) const {
  const std::string now = utc_timestamp_now();
  Connection connection(db_path_);
  Transaction transaction(connection, Transaction::Kind::write);
  Statement insert_run = connection.prepare(
      "INSERT INTO job_runs (kind, inputs, settings, fingerprint, state, started_at) VALUES (?, ?, ?, ?, ?, ?)");
  insert_run.bind(1, run_kind_name(run.kind));
  insert_run.bind(2, run.inputs);
  insert_run.bind(3, run.settings);
  insert_run.bind(4, run.fingerprint);
  insert_run.bind(5, run_state::RUNNING);
  insert_run.bind(6, now);
  insert_run.step();
  // Taken before the items go in, because each of their inserts moves the last rowid.
  const std::int64_t run_id = connection.last_insert_rowid();
  std::int64_t position = 0;
  // Positions start at 1, in the order given, so reading after position 0 begins with the first
  // item. State and attempts are not named in the insert and take the table's defaults.
  for (const std::string& item : run.items) {
    Statement insert_item =
        connection.prepare("INSERT INTO job_items (run_id, position, item, updated_at) VALUES (?, ?, ?, ?)");
    insert_item.bind(1, run_id);
    insert_item.bind(2, ++position);
    insert_item.bind(3, item);
    insert_item.bind(4, now);
    insert_item.step();
  }
  transaction.commit();
  return run_id;
}

// Pages by position: with items 1 to 5 pending, a limit of 2 and after_position 2, it returns 3
// and 4, and the caller goes on from 4. Reading marks nothing, so the same call made again returns
// the same items until their state changes.
std::vector<RunItem> SqliteRunQueue::next_items(std::int64_t run_id, WantedItems wanted, std::int64_t after_position,
                                                std::size_t limit) const {
  Connection connection(db_path_);
  Transaction transaction(connection, Transaction::Kind::read);
  Statement select = connection.prepare(
      wanted == WantedItems::pending
          ? "SELECT id, position, item, attempts FROM job_items WHERE run_id = ? AND state = 'pending' "
            "AND position > ? ORDER BY position LIMIT ?"
          : "SELECT id, position, item, attempts FROM job_items WHERE run_id = ? AND state = 'failed' "
            "AND position > ? AND attempts < ? ORDER BY position LIMIT ?");
  // The retryable query has one more placeholder, the attempts bound, so the limit is parameter 5
  // there and 4 for pending items. A failed item that has reached MAX_ITEM_ATTEMPTS is no longer
  // returned.
  int index = 1;
  select.bind(index++, run_id);
  select.bind(index++, after_position);
  if (wanted == WantedItems::retryable) select.bind(index++, MAX_ITEM_ATTEMPTS);
  select.bind(index, static_cast<std::int64_t>(limit));
  std::vector<RunItem> items;
  while (select.step()) {
    const Record row = select.row();
    items.push_back(
        {whole_number(row, "id"), whole_number(row, "position"), row.text("item"), whole_number(row, "attempts")});
  }
  transaction.commit();
  return items;
}

// The item's end and its scan row share one commit, so neither is stored without the other. An
// item already done returns false before the insert, which keeps a repeated report from adding a
// second scan row.
bool SqliteRunQueue::finish_scan_item(const RunItem& item, const ScanRow& row, const ItemResult& result) const {
  Connection connection(db_path_);
  Transaction transaction(connection, Transaction::Kind::write);
  if (!end_try(connection, item, result)) return false;
  insert_website_scan(connection, row);
  transaction.commit();
  return true;
}

bool SqliteRunQueue::finish_item(const RunItem& item, const ItemResult& result) const {
  Connection connection(db_path_);
  Transaction transaction(connection, Transaction::Kind::write);
  if (!end_try(connection, item, result)) return false;
  transaction.commit();
  return true;
}

// Every state but RUNNING stamps the current time, replacing an earlier end time. The items are
// left as they are.
void SqliteRunQueue::set_run_state(std::int64_t run_id, std::string_view state) const {
  Connection connection(db_path_);
  Transaction transaction(connection, Transaction::Kind::write);
  Statement update = connection.prepare("UPDATE job_runs SET state = ?, ended_at = ? WHERE id = ?");
  update.bind(1, state);
  // A run taken up again has not ended: its end time, left unbound, becomes NULL.
  if (state != run_state::RUNNING) update.bind(2, utc_timestamp_now());
  update.bind(3, run_id);
  update.step();
  transaction.commit();
}

// All the queries run in one read transaction, so the totals, outcomes and counts describe the
// same moment even while workers finish items. The first query makes the summaries and the later
// ones add to them; a run without items keeps its initial totals.
std::vector<RunSummary> SqliteRunQueue::read_runs(std::optional<std::int64_t> run_id) const {
  Connection connection(db_path_);
  Transaction transaction(connection, Transaction::Kind::read);
  std::vector<RunSummary> runs;
  if (!has_queue_tables(connection)) return runs;
  const std::string only_one = run_id ? " WHERE id = ?" : "";
  Statement select =
      connection.prepare("SELECT id, kind, inputs, settings, fingerprint, state, started_at, ended_at FROM job_runs" +
                         only_one + " ORDER BY id");
  if (run_id) select.bind(1, *run_id);
  std::map<std::int64_t, std::size_t> place_of;
  while (select.step()) {
    const Record row = select.row();
    RunSummary run;
    run.id = whole_number(row, "id");
    run.kind = row.text("kind");
    run.inputs = row.text("inputs");
    run.settings = row.text("settings");
    run.fingerprint = row.text("fingerprint");
    run.state = row.text("state");
    run.started_at = row.text("started_at");
    run.ended_at = row.text("ended_at");
    // Places are kept as indexes because the vector moves its elements as it grows, which would
    // break pointers to them.
    place_of[run.id] = runs.size();
    runs.push_back(std::move(run));
  }

  const std::string of_that_run = run_id ? " AND run_id = ?" : "";
  // WHERE 1 is always true and lets the run condition be added as a plain AND, or left out.
  Statement states = connection.prepare("SELECT run_id, state, COUNT(*) AS items FROM job_items WHERE 1" + of_that_run +
                                        " GROUP BY run_id, state");
  if (run_id) states.bind(1, *run_id);
  while (states.step()) {
    const Record row = states.row();
    const auto place = place_of.find(whole_number(row, "run_id"));
    // Items whose run has no row in job_runs are passed over.
    if (place == place_of.end()) continue;
    RunSummary& run = runs[place->second];
    const std::int64_t items = whole_number(row, "items");
    const std::string state = row.text("state");
    // Each row is one state's group: 3 done, 1 failed and 2 pending arrive as three rows and bring
    // items to 6.
    run.items += items;
    // An item in a state this version does not know counts among the items alone.
    if (state == DONE) run.done += items;
    if (state == FAILED) run.failed += items;
    if (state == PENDING) run.pending += items;
  }

  // Ended items with an empty outcome are left out, so the account may add up to less than done
  // plus failed. A retried item counts once, under its latest outcome, as each try overwrites the
  // one before.
  Statement outcomes = connection.prepare(
      "SELECT run_id, outcome, COUNT(*) AS items FROM job_items WHERE state IN ('done', 'failed') AND outcome <> ''" +
      of_that_run + " GROUP BY run_id, outcome ORDER BY run_id, outcome");
  if (run_id) outcomes.bind(1, *run_id);
  while (outcomes.step()) {
    const Record row = outcomes.row();
    const auto place = place_of.find(whole_number(row, "run_id"));
    if (place == place_of.end()) continue;
    runs[place->second].account.emplace_back(row.text("outcome"), whole_number(row, "items"));
  }

  if (has_counts_table(connection)) {
    const std::string of_that_item_run = run_id ? " AND item.run_id = ?" : "";
    // The counts table is tied to a run only through its items, hence the join. Two ended items of
    // a run with 3 and 4 under one name give that name 7.
    Statement counts = connection.prepare(
        "SELECT item.run_id AS run_id, counted.name AS name, SUM(counted.count) AS count FROM job_item_counts AS "
        "counted JOIN job_items AS item ON item.id = counted.item_id WHERE item.state IN ('done', 'failed')" +
        of_that_item_run + " GROUP BY item.run_id, counted.name ORDER BY item.run_id, counted.name");
    if (run_id) counts.bind(1, *run_id);
    while (counts.step()) {
      const Record row = counts.row();
      const auto place = place_of.find(whole_number(row, "run_id"));
      if (place == place_of.end()) continue;
      runs[place->second].counts.emplace_back(row.text("name"), whole_number(row, "count"));
    }
  }
  transaction.commit();
  return runs;
}

std::optional<RunSummary> SqliteRunQueue::find_run(std::int64_t run_id) const {
  std::vector<RunSummary> runs = read_runs(run_id);
  if (runs.empty()) return std::nullopt;
  return std::move(runs.front());
}

std::vector<RunSummary> SqliteRunQueue::list_runs() const { return read_runs(std::nullopt); }

// Unfinished is judged by the items, not by the run's own state: one pending item is enough, while
// a run with only failed items left does not qualify. Inputs must match as exact text, and the
// highest id wins when several runs fit.
std::optional<std::int64_t> SqliteRunQueue::latest_unfinished_run(RunKind kind, std::string_view inputs) const {
  Connection connection(db_path_);
  Transaction transaction(connection, Transaction::Kind::read);
  if (!has_queue_tables(connection)) return std::nullopt;
  Statement select = connection.prepare(
      "SELECT id FROM job_runs AS run WHERE kind = ? AND inputs = ? AND EXISTS (SELECT 1 FROM job_items "
      "WHERE run_id = run.id AND state = 'pending') ORDER BY id DESC LIMIT 1");
  select.bind(1, run_kind_name(kind));
  select.bind(2, inputs);
  std::optional<std::int64_t> run_id;
  if (select.step()) run_id = whole_number(select.row(), "id");
  transaction.commit();
  return run_id;
}

}  // namespace ft
