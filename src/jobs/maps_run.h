#pragma once
// The Google Leads job as a run kept in the store: its queries are written as the run's items
// before the first request, each query's item is marked done once its leads are stored (they are
// saved as they come), and a run that was stopped or lost goes on with the queries not yet done,
// or tries its failed ones again. A query done again finds its saved leads known as duplicates.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/stop_flag.h"
#include "ferntrace/settings.h"
#include "jobs/job_contract.h"
#include "jobs/maps_job.h"
#include "store/database.h"
#include "store/run_queue.h"

namespace ft {

// How a map run's browser went, kept with the run so that a resume from the command line goes
// the same way. `fast` is honoured only where the command line allows it.
struct MapsBrowserSettings {
  std::string origin = settings::MAPS_ORIGIN;
  bool headless = false;
  bool fast = false;
};

// The inputs a map run is known by, as JSON text: the queries file's absolute path when the
// searches came from one (`queries_file` not empty), else the keyword and location.
std::string maps_run_inputs(const MapsJobRequest& request, const std::filesystem::path& queries_file);

// Writes a new run with one item per query, in order; returns its id.
std::int64_t create_maps_run(const RunQueue& queue, const MapsJobRequest& request,
                             const std::filesystem::path& queries_file, const MapsBrowserSettings& browser);

// What a stored run was started with, from its settings; a setting that cannot be read falls back
// to its default.
MapsBrowserSettings stored_maps_browser(const std::string& run_settings);
// The run's maximum and enrichment, each falling back to its default.
MapsJobRequest stored_maps_request(const std::string& run_settings);

// A stored item is a query only with a keyword and a location in it.
std::optional<MapsQuery> stored_maps_query(const std::string& item);

// A query's listings as its item's counts: found, saved, duplicates, failed.
ItemCounts maps_item_counts(const QueryCount& count);

// Searches the run's queries of that kind, pending (a new run, or a resume) or failed with tries
// left (a retry), with the maximum and enrichment the run began with. A query stopped or met by a
// challenge stays pending. Before the final message, the run's account goes to `log`. Never throws.
JobOutcome run_maps_run(const RunQueue& queue, const Database& store, std::int64_t run_id, WantedItems wanted,
                        const StopFlag& collection_stop, const StopFlag& extraction_stop,
                        const JobCallbacks<ReportedLead>& callbacks, const GoogleMapsScraper::Options& options);

}  // namespace ft
