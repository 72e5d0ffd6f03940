#pragma once
// A website scan run from the command line: shared by scan-list, resume and retry.
#include <cstdint>
#include <string>
#include <vector>

#include "cli/command.h"
#include "store/database.h"
#include "store/run_queue.h"

namespace ft::cli {

// --jobs: websites at once, 1 to 32, default 1; a number out of range is a usage error.
int parallel_sites(const Args& args);

// Scans the run's items of that kind with Ctrl-C as the stop, rows as JSON lines, the log, the
// run's account and the final message on stderr; returns the exit status.
int scan_website_run(const RunQueue& queue, const Database& database, std::int64_t run_id, WantedItems wanted,
                     int parallel_sites);

// The scan without a run, for a store that refused to keep one: every row is still printed, each
// with the store's refusal as its status.
int scan_websites_unrecorded(const std::vector<std::string>& websites, const Database& database, int parallel_sites);

// Goes on with a run's pending websites, after the warning when its list changed; the run must
// have pending items.
int resume_website_run(const RunQueue& queue, const Database& database, const RunSummary& run);

}  // namespace ft::cli
