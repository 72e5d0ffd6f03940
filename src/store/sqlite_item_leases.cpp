/*
 * Lends the pending items of queued runs to workers for a limited time, with one worker at a time
 * on a host. queue_run stores the items' hosts and opens the run; claim then marks an item and its
 * host with a worker and an end time, which renew moves forward. A claim ends with release, which
 * frees the host after a pause, or give_back, which undoes it. Leases that run out are collected
 * by the next claim. Times are compared as text in SQL, so utc_timestamp must give text that sorts
 * in time order.
 */
#include "store/sqlite_item_leases.h"

#include <mutex>

#include "store/sqlite_connection.h"
#include "store/timestamp.h"

namespace ft {

namespace {

using sqlite::Connection;
using sqlite::Statement;
using sqlite::Transaction;
using Clock = std::chrono::system_clock;

// The threads of one process take their lease writes in turn here rather than on the file's
// write lock, whose waits are not fair: with dozens of threads some would wait past its time-out.
std::mutex& lease_writes() {
  static std::mutex mutex;
  return mutex;
}

// A count of 3 gives "?, ?, ?".
std::string placeholders(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += i == 0 ? "?" : ", ?";
  return text;
}

// A try whose lease ran out is counted as used; the item goes back to the queue, or fails once
// that was its last.
bool take_back_lost_items(Connection& connection, const std::string& now) {
  // SQL evaluates each right-hand side on the old row, so attempts + 1 is the new count
  // throughout. With a limit of 3, an item at 1 goes to 2 and stays pending without a worker,
  // while one at 2 goes to 3 and fails. The host's turn needs no clearing, as its own end time has
  // passed too.
  Statement update = connection.prepare(
      "UPDATE job_items SET attempts = attempts + 1, worker = NULL, claimed_until = NULL, updated_at = ?1, "
      "state = CASE WHEN attempts + 1 >= ?2 THEN 'failed' ELSE state END, "
      "outcome = CASE WHEN attempts + 1 >= ?2 THEN ?3 ELSE outcome END, "
      "last_error = CASE WHEN attempts + 1 >= ?2 THEN ?4 ELSE last_error END "
      "WHERE worker IS NOT NULL AND claimed_until < ?1 AND state = 'pending'");
  update.bind(1, now);
  update.bind(2, MAX_ITEM_ATTEMPTS);
  update.bind(3, LOST_ITEM_OUTCOME);
  update.bind(4, LOST_ITEM_ERROR);
  update.step();
  return connection.changes() > 0;
}

// A queued run with no item left pending is over.
void finish_runs_without_pending_items(Connection& connection, const std::string& now) {
  // Looks at every queued run, not just one; a queued run without any items ends here as well.
  Statement update = connection.prepare(
      "UPDATE job_runs SET state = 'finished', ended_at = ? WHERE state = 'queued' AND NOT EXISTS "
      "(SELECT 1 FROM job_items WHERE run_id = job_runs.id AND state = 'pending')");
  update.bind(1, now);
  update.step();
}

void bind_kinds(Statement& statement, int first, std::span<const RunKind> kinds) {
  for (RunKind kind : kinds) statement.bind(first++, run_kind_name(kind));
}

}  // namespace

SqliteItemLeases::SqliteItemLeases(std::filesystem::path db_path) : db_path_(std::move(db_path)) {}

// The items must already be stored, as each host is attached by looking up its item. Hosts and
// state change in one transaction, so no claim sees the run queued before its hosts are in place.
void SqliteItemLeases::queue_run(std::int64_t run_id, const std::vector<std::string>& item_hosts) const {
  Connection connection(db_path_);
  Transaction transaction(connection, Transaction::Kind::write);
  std::int64_t position = 0;
  for (const std::string& host : item_hosts) {
    // Counted before the skip, so later hosts keep their item: for "a", "", "b" the hosts go to
    // positions 1 and 3. An item without a host is never held back by a host's turn.
    ++position;
    if (host.empty()) continue;
    Statement insert = connection.prepare(
        "INSERT OR REPLACE INTO job_item_hosts (item_id, host) SELECT id, ? FROM job_items WHERE run_id = ? AND "
        "position = ?");
    insert.bind(1, host);
    insert.bind(2, run_id);
    insert.bind(3, position);
    insert.step();
  }
  // Unlike a run's other states, a queued run has not ended: no end time.
  Statement update = connection.prepare("UPDATE job_runs SET state = ?, ended_at = NULL WHERE id = ?");
  update.bind(1, run_state::QUEUED);
  update.bind(2, run_id);
  update.step();
  transaction.commit();
}

std::optional<ItemClaim> SqliteItemLeases::claim(const std::string& worker, std::span<const RunKind> kinds,
                                                 std::chrono::seconds lease) const {
  if (kinds.empty()) return std::nullopt;
  // One reading of the clock serves the expiry check, the host check and the new lease.
  const Clock::time_point now = Clock::now();
  const std::string now_text = utc_timestamp(now);
  const std::string until = utc_timestamp(now + lease);
  // Taken before the connection opens and, being declared first, released after it has closed.
  const std::lock_guard in_turn(lease_writes());
  Connection connection(db_path_);
  Transaction transaction(connection, Transaction::Kind::write);
  // Comes before the search, so an item just taken back can be handed out by this same call.
  if (take_back_lost_items(connection, now_text)) finish_runs_without_pending_items(connection, now_text);

  // Walks the claimable items in queue order and stops at the first whose host is free: the
  // partial index job_items_claimable holds them in that order.
  Statement next = connection.prepare(
      "SELECT item.id FROM job_items AS item WHERE item.state = 'pending' AND item.worker IS NULL "
      "AND item.attempts < ? AND item.run_id IN (SELECT id FROM job_runs WHERE state = 'queued' AND kind IN (" +
      placeholders(kinds.size()) +
      ")) AND NOT EXISTS (SELECT 1 FROM job_item_hosts AS host JOIN host_turns AS turn ON turn.host = host.host "
      "WHERE host.item_id = item.id AND ((turn.busy_until IS NOT NULL AND turn.busy_until >= ?) "
      "OR turn.next_allowed > ?)) ORDER BY item.run_id, item.position LIMIT 1");
  next.bind(1, MAX_ITEM_ATTEMPTS);
  bind_kinds(next, 2, kinds);
  // With two kinds, parameters 2 and 3 hold their names and the two times go to 4 and 5.
  const int index = static_cast<int>(kinds.size()) + 2;
  next.bind(index, now_text);
  next.bind(index + 1, now_text);
  // Commits although nothing was claimed: otherwise the items taken back above would be rolled
  // back.
  if (!next.step()) {
    transaction.commit();
    return std::nullopt;
  }
  const std::int64_t item_id = next.column_int64(0);
  Statement select = connection.prepare(
      "SELECT item.id, item.position, item.item, item.attempts, item.run_id, run.kind, run.settings, "
      "host.host, turn.pause_ms FROM job_items AS item JOIN job_runs AS run ON run.id = item.run_id "
      "LEFT JOIN job_item_hosts AS host ON host.item_id = item.id "
      "LEFT JOIN host_turns AS turn ON turn.host = host.host WHERE item.id = ?");
  select.bind(1, item_id);
  // The row must be there, as the write transaction keeps others from changing it since the
  // search. The left joins keep an item that has no host, or whose host has had no turn yet.
  select.step();
  ItemClaim claim;
  claim.item = {select.column_int64(0), select.column_int64(1), std::string(select.column_text(2)),
                select.column_int64(3)};
  claim.run_id = select.column_int64(4);
  claim.kind = select.column_text(5);
  claim.settings = select.column_text(6);
  claim.host = select.column_text(7);
  // The text tells a missing pause from a stored 0, which column_int64 alone would both give as 0.
  if (!select.column_text(8).empty()) claim.host_pause = std::chrono::milliseconds(select.column_int64(8));

  Statement take = connection.prepare("UPDATE job_items SET worker = ?, claimed_until = ? WHERE id = ?");
  take.bind(1, worker);
  take.bind(2, until);
  take.bind(3, claim.item.id);
  take.step();
  // The host's turn ends at the same time as the item's lease. On a host already known,
  // next_allowed and pause_ms keep their values.
  if (!claim.host.empty()) {
    Statement turn = connection.prepare(
        "INSERT INTO host_turns (host, worker, busy_until) VALUES (?, ?, ?) "
        "ON CONFLICT (host) DO UPDATE SET worker = excluded.worker, busy_until = excluded.busy_until");
    turn.bind(1, claim.host);
    turn.bind(2, worker);
    turn.bind(3, until);
    turn.step();
  }
  transaction.commit();
  return claim;
}

// Ownership rests on the worker column, not the end time: a lease that has run out can still be
// renewed until a claim takes the item back. False means that the item is no longer pending or no
// longer this worker's.
bool SqliteItemLeases::renew(const ItemClaim& claim, const std::string& worker, std::chrono::seconds lease) const {
  const std::string until = utc_timestamp(Clock::now() + lease);
  const std::lock_guard in_turn(lease_writes());
  Connection connection(db_path_);
  Transaction transaction(connection, Transaction::Kind::write);
  Statement item =
      connection.prepare("UPDATE job_items SET claimed_until = ? WHERE id = ? AND worker = ? AND state = 'pending'");
  item.bind(1, until);
  item.bind(2, claim.item.id);
  item.bind(3, worker);
  item.step();
  // Read before the host's update, because changes() reports on the latest statement.
  const bool still_held = connection.changes() > 0;
  if (still_held && !claim.host.empty()) {
    Statement turn = connection.prepare("UPDATE host_turns SET busy_until = ? WHERE host = ? AND worker = ?");
    turn.bind(1, until);
    turn.bind(2, claim.host);
    turn.bind(3, worker);
    turn.step();
  }
  transaction.commit();
  return still_held;
}

// Leaves the item's row alone, so its outcome must be stored beforehand for the run to count it as
// done. After a pause of 30 s from 12:00:00, the host can be claimed again at 12:00:30. The worker
// condition spares a turn that has since passed to another worker.
void SqliteItemLeases::release(const ItemClaim& claim, const std::string& worker,
                               std::chrono::milliseconds host_pause) const {
  const Clock::time_point now = Clock::now();
  const std::string now_text = utc_timestamp(now);
  const std::lock_guard in_turn(lease_writes());
  Connection connection(db_path_);
  Transaction transaction(connection, Transaction::Kind::write);
  if (!claim.host.empty()) {
    Statement turn = connection.prepare(
        "UPDATE host_turns SET worker = NULL, busy_until = NULL, next_allowed = ?, pause_ms = ? "
        "WHERE host = ? AND worker = ?");
    turn.bind(1, utc_timestamp(now + host_pause));
    // Kept so that the next claim on this host receives it as host_pause.
    turn.bind(2, static_cast<std::int64_t>(host_pause.count()));
    turn.bind(3, claim.host);
    turn.bind(4, worker);
    turn.step();
  }
  finish_runs_without_pending_items(connection, now_text);
  transaction.commit();
}

// Unlike a lease that runs out, this does not count as an attempt, and it sets no new pause for
// the host.
void SqliteItemLeases::give_back(const ItemClaim& claim, const std::string& worker) const {
  const std::lock_guard in_turn(lease_writes());
  Connection connection(db_path_);
  Transaction transaction(connection, Transaction::Kind::write);
  Statement item =
      connection.prepare("UPDATE job_items SET worker = NULL, claimed_until = NULL WHERE id = ? AND worker = ?");
  item.bind(1, claim.item.id);
  item.bind(2, worker);
  item.step();
  if (!claim.host.empty()) {
    Statement turn =
        connection.prepare("UPDATE host_turns SET worker = NULL, busy_until = NULL WHERE host = ? AND worker = ?");
    turn.bind(1, claim.host);
    turn.bind(2, worker);
    turn.step();
  }
  transaction.commit();
}

// The first count includes the second: 5 pending items, 2 under a live lease and 1 under a lapsed
// one, give 5 and 2.
QueueLoad SqliteItemLeases::load(std::span<const RunKind> kinds) const {
  QueueLoad load;
  if (kinds.empty()) return load;
  Connection connection(db_path_);
  Transaction transaction(connection, Transaction::Kind::read);
  Statement count = connection.prepare(
      "SELECT COUNT(*), COUNT(CASE WHEN item.worker IS NOT NULL AND item.claimed_until >= ? THEN 1 END) "
      "FROM job_items AS item JOIN job_runs AS run ON run.id = item.run_id "
      "WHERE run.state = 'queued' AND run.kind IN (" +
      placeholders(kinds.size()) + ") AND item.state = 'pending'");
  // The time is parameter 1 because its placeholder stands in the select list, ahead of the kinds.
  count.bind(1, utc_timestamp(Clock::now()));
  bind_kinds(count, 2, kinds);
  if (count.step()) load = {count.column_int64(0), count.column_int64(1)};
  transaction.commit();
  return load;
}

// A lapsed lease is not counted, even before a claim has taken its item back.
std::int64_t SqliteItemLeases::in_flight(std::int64_t run_id) const {
  Connection connection(db_path_);
  Transaction transaction(connection, Transaction::Kind::read);
  Statement count = connection.prepare(
      "SELECT COUNT(*) FROM job_items WHERE run_id = ? AND state = 'pending' AND worker IS NOT NULL "
      "AND claimed_until >= ?");
  count.bind(1, run_id);
  count.bind(2, utc_timestamp(Clock::now()));
  const std::int64_t items = count.step() ? count.column_int64(0) : 0;
  transaction.commit();
  return items;
}

}  // namespace ft
