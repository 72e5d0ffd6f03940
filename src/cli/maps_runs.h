#pragma once
// A map run from the command line: shared by maps, resume and retry.
#include <cstdint>

#include "cli/command.h"
#include "jobs/maps_job.h"
#include "jobs/maps_run.h"
#include "store/database.h"
#include "store/run_queue.h"

namespace ft::cli {

// The search or searches asked for: KEYWORD LOCATION, or the lines of a --queries file. A resume
// leaves the file unread: its run goes on with the queries it stored.
MapsJobRequest searches_asked_for(const Args& args);

// --max: listings per query (1-5000, default 25), or per area for an area run (up to 50000, the
// default). A number out of range is a usage error.
int max_leads(const Args& args, bool cover_area);

// The browser options for these settings; fast pacing only against this machine. Raises
// InvalidArgument for a fast run asked for elsewhere.
GoogleMapsScraper::Options maps_browser_options(const MapsBrowserSettings& browser);

// Searches the run's queries of that kind with Ctrl-C as the Stop button, leads as JSON lines,
// the log, the run's account and the final message on stderr; returns the exit status.
int search_maps_run(const RunQueue& queue, const Database& store, std::int64_t run_id, WantedItems wanted,
                    const GoogleMapsScraper::Options& options);

// The searches without a run, for a store that refused to keep one.
int search_maps_unrecorded(const Database& store, const MapsJobRequest& request,
                           const GoogleMapsScraper::Options& options);

// Goes on with a run's pending queries, after the warning when its queries file changed; the run
// must have pending items.
int resume_maps_run(const RunQueue& queue, const Database& store, const RunSummary& run,
                    const GoogleMapsScraper::Options& options);

}  // namespace ft::cli
