/*
 * Stores runs and their items, and records how each try at an item ended. create_run writes a run
 * with its items, next_items pages through those still to do, and finish_item or finish_scan_item
 * closes a try; the summaries are computed from the item rows on each read, not kept as running
 * totals. The item's state column ties it together: pending until a try ends, then done or failed,
 * and a failed item can be tried again while done is final.
 */
#include "store/postgres_run_queue.h"

#include <map>

#include "store/timestamp.h"
#include "store/website_scan_write.h"

namespace ft {

namespace {

using pg::Parameter;

// The SQL below also spells these states out as literals, so a changed value must be changed there
// too.
constexpr std::string_view PENDING = "pending";
constexpr std::string_view DONE = "done";
constexpr std::string_view FAILED = "failed";

// Items go in batches of this many to a statement, so a run of a million items is a few
// thousand round trips, not a million.
constexpr std::size_t ITEMS_PER_INSERT = 500;

// The try's counts take the place of the item's earlier ones.
void store_counts(pg::Connection& connection, const RunItem& item, const ItemCounts& counts) {
  // Deleting first removes names that the new try no longer reports. If a name comes twice in one
  // try, the later count stands.
  connection.exec("DELETE FROM job_item_counts WHERE item_id = $1", {item.id});
  for (const auto& [name, count] : counts) {
    connection.exec(
        "INSERT INTO job_item_counts (item_id, name, count) VALUES ($1, $2, $3) "
        "ON CONFLICT (item_id, name) DO UPDATE SET count = excluded.count",
        {item.id, name, count});
  }
}

// Marks the end of one try; only an item not yet done can end, so no item is done twice.
bool end_try(pg::Connection& connection, const RunItem& item, const ItemResult& result) {
  // A failed item passes the state test, which is what lets a retry end it again. No row changed
  // means the item is already done, and the caller must then store nothing else for it. Clearing
  // worker and claimed_until ends the item's lease in the same step.
  const pg::Result update = connection.exec(
      "UPDATE job_items SET state = $1, attempts = attempts + 1, outcome = $2, last_error = $3, updated_at = $4, "
      "claimed_until = NULL, worker = NULL WHERE id = $5 AND state <> 'done'",
      {result.failed ? FAILED : DONE, result.outcome, result.error, utc_timestamp_now(), item.id});
  if (update.affected_rows() == 0) return false;
  store_counts(connection, item, result.counts);
  return true;
}

}  // namespace

PostgresRunQueue::PostgresRunQueue(std::shared_ptr<pg::ConnectionPool> pool) : pool_(std::move(pool)) {}

// Run and items are committed together, so no reader sees a run with part of its items. The run
// starts as running; workers can claim from it only after queue_run marks it queued.
std::int64_t PostgresRunQueue::create_run(const NewRun& run) const {
  const std::string now = utc_timestamp_now();
  auto connection = pool_->acquire();
  pg::Transaction transaction(*connection);
  const std::int64_t run_id =
      connection
          ->exec(
              "INSERT INTO job_runs (kind, inputs, settings, fingerprint, state, started_at) "
              "VALUES ($1, $2, $3, $4, $5, $6) RETURNING id",
              {run_kind_name(run.kind), run.inputs, run.settings, run.fingerprint, run_state::RUNNING, now})
          .int64(0, 0);
  // Each batch is one statement over arrays: positions count from 1 in the order given.
  for (std::size_t first = 0; first < run.items.size(); first += ITEMS_PER_INSERT) {
    // 1200 items go in as index ranges 0 to 499, 500 to 999 and 1000 to 1199.
    const std::size_t end = std::min(run.items.size(), first + ITEMS_PER_INSERT);
    std::vector<Parameter> parameters{run_id, static_cast<std::int64_t>(first), now};
    for (std::size_t index = first; index < end; ++index) parameters.emplace_back(run.items[index]);
    std::string values;
    for (std::size_t index = first; index < end; ++index) {
      if (index > first) values += ", ";
      // $1 to $3 are the run, the batch's start and the time, so items begin at $4. In the batch
      // that starts at 500, index 501 becomes (2, $5), and the statement stores it at position 500
      // + 2 = 502.
      values.append("(").append(std::to_string(index - first + 1)).append(", $");
      values.append(std::to_string(4 + index - first)).append(")");
    }
    connection->exec(
        "INSERT INTO job_items (run_id, position, item, updated_at) SELECT $1::bigint, "
        "$2::bigint + batch.offset_in_batch, batch.item, $3 FROM (VALUES " +
            values + ") AS batch (offset_in_batch, item)",
        parameters);
  }
  transaction.commit();
  return run_id;
}

// Pages by position: pass the last position received to get the next page. Failed items come back
// only while they have tries left. Nothing is reserved by reading, and pending items that a worker
// holds under a lease are listed too.
std::vector<RunItem> PostgresRunQueue::next_items(std::int64_t run_id, WantedItems wanted, std::int64_t after_position,
                                                  std::size_t limit) const {
  auto connection = pool_->acquire();
  const auto count = static_cast<std::int64_t>(limit);
  const pg::Result rows = wanted == WantedItems::pending
                              ? connection->exec(
                                    "SELECT id, position, item, attempts FROM job_items WHERE run_id = $1 AND state = "
                                    "'pending' AND position > $2 ORDER BY position LIMIT $3",
                                    {run_id, after_position, count})
                              : connection->exec(
                                    "SELECT id, position, item, attempts FROM job_items WHERE run_id = $1 AND state = "
                                    "'failed' AND position > $2 AND attempts < $3 ORDER BY position LIMIT $4",
                                    {run_id, after_position, MAX_ITEM_ATTEMPTS, count});
  std::vector<RunItem> items;
  for (int row = 0; row < rows.rows(); ++row) {
    items.push_back({rows.int64(row, 0), rows.int64(row, 1), std::string(rows.text(row, 2)), rows.int64(row, 3)});
  }
  return items;
}

bool PostgresRunQueue::finish_scan_item(const RunItem& item, const ScanRow& row, const ItemResult& result) const {
  auto connection = pool_->acquire();
  pg::Transaction transaction(*connection);
  // The item is marked before the scan row is written, so an item already done gets no second row.
  // Returning here without a commit rolls back, and otherwise mark and row are stored together or
  // not at all.
  if (!end_try(*connection, item, result)) return false;
  insert_website_scan(*connection, row);
  transaction.commit();
  return true;
}

bool PostgresRunQueue::finish_item(const RunItem& item, const ItemResult& result) const {
  auto connection = pool_->acquire();
  pg::Transaction transaction(*connection);
  if (!end_try(*connection, item, result)) return false;
  transaction.commit();
  return true;
}

// Each state but running gets the present time as its end, so a run is put in the queue through
// queue_run, which leaves the end time NULL.
void PostgresRunQueue::set_run_state(std::int64_t run_id, std::string_view state) const {
  auto connection = pool_->acquire();
  // A run taken up again has not ended: its end time becomes NULL.
  connection->exec(
      "UPDATE job_runs SET state = $1, ended_at = $2 WHERE id = $3",
      {state, state == run_state::RUNNING ? Parameter(std::nullopt) : Parameter(utc_timestamp_now()), run_id});
}

std::vector<RunSummary> PostgresRunQueue::read_runs(std::optional<std::int64_t> run_id) const {
  auto connection = pool_->acquire();
  // One snapshot, so the items counted belong to the runs listed.
  pg::Transaction transaction(*connection, pg::Transaction::Isolation::repeatable_read);
  // No run id matches every run.
  const Parameter wanted = run_id ? Parameter(*run_id) : Parameter(std::nullopt);
  std::vector<RunSummary> runs;
  // Maps a run's id to its index in runs. An index stays valid while the vector grows, where a
  // pointer would not.
  std::map<std::int64_t, std::size_t> place_of;
  const pg::Result rows = connection->exec(
      "SELECT id, kind, inputs, settings, fingerprint, state, started_at, ended_at FROM job_runs "
      "WHERE $1::bigint IS NULL OR id = $1 ORDER BY id",
      {wanted});
  for (int row = 0; row < rows.rows(); ++row) {
    RunSummary run;
    run.id = rows.int64(row, 0);
    run.kind = rows.text(row, 1);
    run.inputs = rows.text(row, 2);
    run.settings = rows.text(row, 3);
    run.fingerprint = rows.text(row, 4);
    run.state = rows.text(row, 5);
    run.started_at = rows.text(row, 6);
    run.ended_at = rows.text(row, 7);
    place_of[run.id] = runs.size();
    runs.push_back(std::move(run));
  }
  // Gives nullptr for a group whose run is not in the list, and the loops below skip it.
  const auto run_at = [&](const pg::Result& result, int row) -> RunSummary* {
    const auto place = place_of.find(result.int64(row, 0));
    return place == place_of.end() ? nullptr : &runs[place->second];
  };

  const pg::Result states = connection->exec(
      "SELECT run_id, state, count(*) FROM job_items WHERE $1::bigint IS NULL OR run_id = $1 GROUP BY run_id, state",
      {wanted});
  for (int row = 0; row < states.rows(); ++row) {
    RunSummary* run = run_at(states, row);
    if (!run) continue;
    const std::int64_t items = states.int64(row, 2);
    const std::string_view state = states.text(row, 1);
    // Each row is one state of one run, so the total builds up over rows: 7 done, 2 failed and 1
    // pending make 10 items.
    run->items += items;
    // An item in a state this version does not know counts among the items alone.
    if (state == DONE) run->done += items;
    if (state == FAILED) run->failed += items;
    if (state == PENDING) run->pending += items;
  }

  // Outcomes in the byte order SQLite sorts them in, whatever the database's collation.
  const pg::Result outcomes = connection->exec(
      "SELECT run_id, outcome, count(*) FROM job_items WHERE state IN ('done', 'failed') AND outcome <> '' "
      "AND ($1::bigint IS NULL OR run_id = $1) GROUP BY run_id, outcome ORDER BY run_id, outcome COLLATE \"C\"",
      {wanted});
  for (int row = 0; row < outcomes.rows(); ++row) {
    if (RunSummary* run = run_at(outcomes, row)) {
      run->account.emplace_back(outcomes.text(row, 1), outcomes.int64(row, 2));
    }
  }

  // PostgreSQL sums bigint values as numeric, so the total is cast back to be read as an integer.
  // Counts of items that are pending are left out.
  const pg::Result counts = connection->exec(
      "SELECT item.run_id, counted.name, sum(counted.count)::bigint FROM job_item_counts AS counted "
      "JOIN job_items AS item ON item.id = counted.item_id WHERE item.state IN ('done', 'failed') "
      "AND ($1::bigint IS NULL OR item.run_id = $1) GROUP BY item.run_id, counted.name "
      "ORDER BY item.run_id, counted.name COLLATE \"C\"",
      {wanted});
  for (int row = 0; row < counts.rows(); ++row) {
    if (RunSummary* run = run_at(counts, row)) {
      run->counts.emplace_back(counts.text(row, 1), counts.int64(row, 2));
    }
  }
  transaction.commit();
  return runs;
}

std::optional<RunSummary> PostgresRunQueue::find_run(std::int64_t run_id) const {
  std::vector<RunSummary> runs = read_runs(run_id);
  // An unknown id matches no run and gives an empty result, not an error.
  if (runs.empty()) return std::nullopt;
  return std::move(runs.front());
}

std::vector<RunSummary> PostgresRunQueue::list_runs() const { return read_runs(std::nullopt); }

std::optional<std::int64_t> PostgresRunQueue::latest_unfinished_run(RunKind kind, std::string_view inputs) const {
  auto connection = pool_->acquire();
  // Goes by pending items, not by the run's state: a run whose remaining items have all failed is
  // not found, even if they have tries left. Inputs must match exactly, and the highest id wins.
  const pg::Result row = connection->exec(
      "SELECT id FROM job_runs AS run WHERE kind = $1 AND inputs = $2 AND EXISTS (SELECT 1 FROM job_items "
      "WHERE run_id = run.id AND state = 'pending') ORDER BY id DESC LIMIT 1",
      {run_kind_name(kind), inputs});
  if (row.rows() == 0) return std::nullopt;
  return row.int64(0, 0);
}

}  // namespace ft
