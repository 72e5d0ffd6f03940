/*
 * Hands queued items to competing workers and reserves each item, and its host, through leases
 * kept in the database. queue_run opens a run to claims; a worker then calls claim, renews while
 * it works, and calls release once the item's result is stored, or give_back to undo the claim.
 * The shared state is worker and claimed_until on the item, and worker, busy_until and
 * next_allowed on the host. A lease that runs out is swept up by a later claim, before that claim
 * chooses its item.
 */
#include "store/postgres_item_leases.h"

namespace ft {

namespace {

// A claim that lost its host to a claim committed at the same moment looks again, a few times.
constexpr int CLAIM_TRIES = 8;

// The server's time, and that time plus $1 milliseconds, in the store's timestamp form; stored as
// text, they compare in time order byte by byte (COLLATE "C"), whatever the database's collation.
constexpr const char* SERVER_TIMES =
    "SELECT to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.US\"+00:00\"'), "
    "to_char((now() + $1::bigint * interval '1 millisecond') AT TIME ZONE 'UTC', "
    "'YYYY-MM-DD\"T\"HH24:MI:SS.US\"+00:00\"')";

struct ServerTimes {
  std::string now;
  std::string later;
};

ServerTimes server_times(pg::Connection& connection, std::chrono::milliseconds ahead) {
  // now() stands still within a PostgreSQL transaction, so callers open one first and both values
  // are measured from the same instant. A lease of 90 seconds arrives here as 90000.
  const pg::Result times = connection.exec(SERVER_TIMES, {static_cast<std::int64_t>(ahead.count())});
  return {std::string(times.text(0, 0)), std::string(times.text(0, 1))};
}

// The kinds as one parameter, matched with = ANY(string_to_array($n, ',')).
std::string kind_list(std::span<const RunKind> kinds) {
  std::string text;
  // Kinds a and b give "a,b". The server splits at each comma, so no kind name may contain one.
  for (RunKind kind : kinds) {
    if (!text.empty()) text += ',';
    text += run_kind_name(kind);
  }
  return text;
}

// A try whose lease ran out is counted as used; the item goes back to the queue, or fails once
// that was its last. Items another claim is sweeping at this moment are left to it.
bool take_back_lost_items(pg::Connection& connection, const std::string& now) {
  // The right-hand sides of an UPDATE see the old row, so attempts + 1 has one value throughout.
  // With a limit of 3, an item at 1 goes to 2 and stays pending, while one at 2 goes to 3 and
  // fails. True tells claim that a run may have lost its last pending item.
  return connection
             .exec(
                 "UPDATE job_items SET attempts = attempts + 1, worker = NULL, claimed_until = NULL, updated_at = $1, "
                 "state = CASE WHEN attempts + 1 >= $2 THEN 'failed' ELSE state END, "
                 "outcome = CASE WHEN attempts + 1 >= $2 THEN $3 ELSE outcome END, "
                 "last_error = CASE WHEN attempts + 1 >= $2 THEN $4 ELSE last_error END "
                 "WHERE id IN (SELECT id FROM job_items WHERE worker IS NOT NULL AND claimed_until COLLATE \"C\" < $1 "
                 "AND state = 'pending' FOR UPDATE SKIP LOCKED)",
                 {now, MAX_ITEM_ATTEMPTS, LOST_ITEM_OUTCOME, LOST_ITEM_ERROR})
             .affected_rows() > 0;
}

// A queued run with no item left pending is over.
void finish_runs_without_pending_items(pg::Connection& connection, const std::string& now) {
  connection.exec(
      "UPDATE job_runs SET state = 'finished', ended_at = $1 WHERE state = 'queued' AND NOT EXISTS "
      "(SELECT 1 FROM job_items WHERE run_id = job_runs.id AND state = 'pending')",
      {now});
}

}  // namespace

PostgresItemLeases::PostgresItemLeases(std::shared_ptr<pg::ConnectionPool> pool) : pool_(std::move(pool)) {}

// Hosts and the queued state are committed together, so no worker sees the run queued while its
// hosts are still missing. The items must already exist: a position without an item inserts
// nothing.
void PostgresItemLeases::queue_run(std::int64_t run_id, const std::vector<std::string>& item_hosts) const {
  auto connection = pool_->acquire();
  pg::Transaction transaction(*connection);
  std::int64_t position = 0;
  for (const std::string& host : item_hosts) {
    // Counted before the empty test, since an item without a host still takes a position: hosts a,
    // empty, b go to positions 1 and 3.
    ++position;
    if (host.empty()) continue;
    connection->exec(
        "INSERT INTO job_item_hosts (item_id, host) SELECT id, $1::text FROM job_items WHERE run_id = $2 AND "
        "position = $3 ON CONFLICT (item_id) DO UPDATE SET host = excluded.host",
        {host, run_id, position});
  }
  // Unlike a run's other states, a queued run has not ended: no end time.
  connection->exec("UPDATE job_runs SET state = $1, ended_at = NULL WHERE id = $2", {run_state::QUEUED, run_id});
  transaction.commit();
}

// Picks an item, takes its host's turn, then marks the item. An empty result means that nothing is
// claimable now or that each try lost its host, so pending items may still exist.
std::optional<ItemClaim> PostgresItemLeases::claim(const std::string& worker, std::span<const RunKind> kinds,
                                                   std::chrono::seconds lease) const {
  if (kinds.empty()) return std::nullopt;
  auto connection = pool_->acquire();
  for (int attempt = 0; attempt < CLAIM_TRIES; ++attempt) {
    // A new transaction for each try also gives a new now(). Leaving the loop body without a
    // commit undoes the whole try, the sweep included, and the next try sweeps again.
    pg::Transaction transaction(*connection);
    const ServerTimes times = server_times(*connection, lease);
    if (take_back_lost_items(*connection, times.now)) finish_runs_without_pending_items(*connection, times.now);
    // Walks the claimable items in queue order and stops at the first whose host is free and that
    // no other claim holds: the partial index job_items_claimable holds them in that order.
    const pg::Result next = connection->exec(
        "SELECT item.id FROM job_items AS item WHERE item.state = 'pending' AND item.worker IS NULL "
        "AND item.attempts < $2 AND item.run_id IN (SELECT id FROM job_runs WHERE state = 'queued' "
        "AND kind = ANY(string_to_array($1, ','))) AND NOT EXISTS (SELECT 1 FROM job_item_hosts AS host "
        "JOIN host_turns AS turn ON turn.host = host.host WHERE host.item_id = item.id AND "
        "((turn.busy_until IS NOT NULL AND turn.busy_until COLLATE \"C\" >= $3) OR turn.next_allowed COLLATE \"C\" > "
        "$3)) "
        "ORDER BY item.run_id, item.position LIMIT 1 FOR UPDATE SKIP LOCKED",
        {kind_list(kinds), MAX_ITEM_ATTEMPTS, times.now});
    if (next.rows() == 0) {
      // Commits although there is nothing to hand out, because the sweep's changes would otherwise
      // be rolled back.
      transaction.commit();
      return std::nullopt;
    }
    const pg::Result found = connection->exec(
        "SELECT item.id, item.position, item.item, item.attempts, item.run_id, run.kind, run.settings, "
        "host.host, turn.pause_ms FROM job_items AS item JOIN job_runs AS run ON run.id = item.run_id "
        "LEFT JOIN job_item_hosts AS host ON host.item_id = item.id "
        "LEFT JOIN host_turns AS turn ON turn.host = host.host WHERE item.id = $1",
        {next.int64(0, 0)});
    ItemClaim claim;
    claim.item = {found.int64(0, 0), found.int64(0, 1), std::string(found.text(0, 2)), found.int64(0, 3)};
    claim.run_id = found.int64(0, 4);
    claim.kind = found.text(0, 5);
    claim.settings = found.text(0, 6);
    claim.host = found.text(0, 7);
    if (!found.is_null(0, 8)) claim.host_pause = std::chrono::milliseconds(found.int64(0, 8));

    // The search locked the item but not the host, so two workers holding different items of one
    // host can both get this far.
    if (!claim.host.empty()) {
      // Waits for a claim of the same host in flight, then takes the turn only if it is still free.
      const pg::Result turn = connection->exec(
          "INSERT INTO host_turns (host, worker, busy_until) VALUES ($1, $2, $3) ON CONFLICT (host) DO UPDATE "
          "SET worker = excluded.worker, busy_until = excluded.busy_until WHERE (host_turns.busy_until IS NULL "
          "OR host_turns.busy_until COLLATE \"C\" < $4) AND host_turns.next_allowed COLLATE \"C\" <= $4 RETURNING host",
          {claim.host, worker, times.later, times.now});
      if (turn.rows() == 0) continue;  // rolled back: the item stays as it was
    }
    // Item and host get the same end time, so both lapse together. attempts stays unchanged: a try
    // is counted when it ends or is lost.
    connection->exec("UPDATE job_items SET worker = $1, claimed_until = $2 WHERE id = $3",
                     {worker, times.later, claim.item.id});
    transaction.commit();
    return claim;
  }
  return std::nullopt;
}

// The new end is the server's present time plus the lease, not the old end plus the lease. False
// means the item is no longer pending or no longer this worker's; the host's turn is then left
// alone.
bool PostgresItemLeases::renew(const ItemClaim& claim, const std::string& worker, std::chrono::seconds lease) const {
  auto connection = pool_->acquire();
  pg::Transaction transaction(*connection);
  const ServerTimes times = server_times(*connection, lease);
  const bool still_held =
      connection
          ->exec("UPDATE job_items SET claimed_until = $1 WHERE id = $2 AND worker = $3 AND state = 'pending'",
                 {times.later, claim.item.id, worker})
          .affected_rows() > 0;
  if (still_held && !claim.host.empty()) {
    connection->exec("UPDATE host_turns SET busy_until = $1 WHERE host = $2 AND worker = $3",
                     {times.later, claim.host, worker});
  }
  transaction.commit();
  return still_held;
}

// Frees the host and finishes the run if nothing in it is pending. The item itself is not touched,
// so its result must be stored first, or the run stays queued.
void PostgresItemLeases::release(const ItemClaim& claim, const std::string& worker,
                                 std::chrono::milliseconds host_pause) const {
  auto connection = pool_->acquire();
  pg::Transaction transaction(*connection);
  // Here the later time is when the host may be used again: a pause of 2000 ms at 10:00:00 gives
  // 10:00:02, and claim accepts the host from that instant.
  const ServerTimes times = server_times(*connection, host_pause);
  if (!claim.host.empty()) {
    // Matching on the worker keeps a late release from freeing a turn that has passed to another
    // worker.
    connection->exec(
        "UPDATE host_turns SET worker = NULL, busy_until = NULL, next_allowed = $1, pause_ms = $2 "
        "WHERE host = $3 AND worker = $4",
        {times.later, static_cast<std::int64_t>(host_pause.count()), claim.host, worker});
  }
  connection->exec(
      "UPDATE job_runs SET state = 'finished', ended_at = $1 WHERE id = $2 AND state = 'queued' AND NOT EXISTS "
      "(SELECT 1 FROM job_items WHERE run_id = job_runs.id AND state = 'pending')",
      {times.now, claim.run_id});
  transaction.commit();
}

// Undoes a claim without counting a try or starting a pause: attempts and next_allowed keep their
// values. The worker tests leave an item or host alone that someone else now holds.
void PostgresItemLeases::give_back(const ItemClaim& claim, const std::string& worker) const {
  auto connection = pool_->acquire();
  pg::Transaction transaction(*connection);
  connection->exec("UPDATE job_items SET worker = NULL, claimed_until = NULL WHERE id = $1 AND worker = $2",
                   {claim.item.id, worker});
  if (!claim.host.empty()) {
    connection->exec("UPDATE host_turns SET worker = NULL, busy_until = NULL WHERE host = $1 AND worker = $2",
                     {claim.host, worker});
  }
  transaction.commit();
}

QueueLoad PostgresItemLeases::load(std::span<const RunKind> kinds) const {
  if (kinds.empty()) return {};
  auto connection = pool_->acquire();
  pg::Transaction transaction(*connection);
  const ServerTimes times = server_times(*connection, std::chrono::milliseconds(0));
  // COUNT skips the NULL that CASE gives for unleased items. Five pending items, two of them under
  // live leases and one under a lapsed lease, give 5 and 2.
  const pg::Result count = connection->exec(
      "SELECT COUNT(*), COUNT(CASE WHEN item.worker IS NOT NULL AND item.claimed_until COLLATE \"C\" >= $1 THEN 1 END) "
      "FROM job_items AS item JOIN job_runs AS run ON run.id = item.run_id "
      "WHERE run.state = 'queued' AND run.kind = ANY(string_to_array($2, ',')) AND item.state = 'pending'",
      {times.now, kind_list(kinds)});
  transaction.commit();
  return {count.int64(0, 0), count.int64(0, 1)};
}

std::int64_t PostgresItemLeases::in_flight(std::int64_t run_id) const {
  auto connection = pool_->acquire();
  pg::Transaction transaction(*connection);
  const ServerTimes times = server_times(*connection, std::chrono::milliseconds(0));
  // The run's state is not asked for, so items still being worked on count even after the run has
  // left the queue. Lapsed leases do not count.
  const pg::Result count = connection->exec(
      "SELECT COUNT(*) FROM job_items WHERE run_id = $1 AND state = 'pending' AND worker IS NOT NULL "
      "AND claimed_until COLLATE \"C\" >= $2",
      {run_id, times.now});
  transaction.commit();
  return count.int64(0, 0);
}

}  // namespace ft
