#include "store/item_leases_schema.h"

namespace ft {

const std::array<const char*, 4> CREATE_ITEM_LEASE_STATEMENTS{
    // Written when a run is queued; an item without a row fetches from no website host.
    R"sql(CREATE TABLE IF NOT EXISTS job_item_hosts (
    item_id INTEGER PRIMARY KEY REFERENCES job_items (id),
    host TEXT NOT NULL
))sql",
    // A host is in hand while busy_until is ahead (a dead worker's turn so ends with its lease);
    // its next item may start at next_allowed. pause_ms is the pause its last item left, the
    // robots Crawl-delay included, so a worker new to the host need not read robots.txt again.
    R"sql(CREATE TABLE IF NOT EXISTS host_turns (
    host TEXT PRIMARY KEY,
    worker TEXT,
    busy_until TEXT,
    next_allowed TEXT NOT NULL DEFAULT '',
    pause_ms INTEGER
))sql",
    "CREATE INDEX IF NOT EXISTS job_items_leased ON job_items (claimed_until) WHERE worker IS NOT NULL",
    // The items a claim may take, in queue order, so that it stops at the first that fits.
    "CREATE INDEX IF NOT EXISTS job_items_claimable ON job_items (run_id, position) WHERE state = 'pending' AND "
    "worker IS NULL",
};

}  // namespace ft
