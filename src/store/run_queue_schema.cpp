/*
 * Holds the statements that create the run queue's tables and index. They must run in array order,
 * since items refer to runs, counts refer to items, and the index needs its table.
 */
#include "store/run_queue_schema.h"

namespace ft {

// The unique pair lets a position occur once per run, which paging by position relies on. The
// index finds a run's items of one state already in position order.
const std::array<const char*, 4> CREATE_RUN_QUEUE_STATEMENTS{
    R"sql(CREATE TABLE IF NOT EXISTS job_runs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    kind TEXT NOT NULL,
    inputs TEXT NOT NULL,
    settings TEXT,
    fingerprint TEXT,
    state TEXT NOT NULL,
    started_at TEXT,
    ended_at TEXT
))sql",
    // claimed_until and worker hold an item's lease on a shared store; the local store leaves
    // them empty.
    R"sql(CREATE TABLE IF NOT EXISTS job_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    run_id INTEGER NOT NULL REFERENCES job_runs (id),
    position INTEGER NOT NULL,
    item TEXT NOT NULL,
    state TEXT NOT NULL DEFAULT 'pending',
    attempts INTEGER NOT NULL DEFAULT 0,
    last_error TEXT,
    outcome TEXT,
    updated_at TEXT,
    claimed_until TEXT,
    worker TEXT,
    UNIQUE (run_id, position)
))sql",
    "CREATE INDEX IF NOT EXISTS job_items_by_state ON job_items (run_id, state, position)",
    R"sql(CREATE TABLE IF NOT EXISTS job_item_counts (
    item_id INTEGER NOT NULL REFERENCES job_items (id),
    name TEXT NOT NULL,
    count INTEGER NOT NULL,
    PRIMARY KEY (item_id, name)
))sql",
};

}  // namespace ft
