#pragma once
// The Google Leads job: map searches whose new leads are stored the moment they are read.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/stop_flag.h"
#include "jobs/job_contract.h"
#include "jobs/job_limits.h"
#include "maps/google_maps_scraper.h"
#include "maps/map_area.h"
#include "maps/map_area_search.h"
#include "store/database.h"

namespace ft {

// A lead as the job reports it: stored, or refused by the store and shown with the refusal.
struct ReportedLead {
  Lead lead;
  std::string status;  // empty once stored; "Could not save result: ..." when the store refused it
};

// The lead's fields, then "status" for a lead the store refused.
Record to_record(const ReportedLead& reported);

struct MapsJobRequest {
  std::string keyword;
  std::string location;
  int max_results = DEFAULT_MAX_LEADS;
  bool enrich = true;
  // Several searches for one run, in order, each with max_results; keyword and location are then
  // not used. Empty for the one search of keyword and location.
  std::vector<MapsQuery> queries = {};
  // An area run (maps/map_area_search.h): each search covers `area`, or without one the map
  // service's view of its location, view by view; max_results then bounds each whole area.
  bool cover_area = false;
  std::optional<MapArea> area = {};
};

// Runs the search or searches to the end, reporting on the calling thread: the scraper's log
// lines, each lead that was new and is now stored or that the store refused (counted in the
// outcome's `unsaved`), the phases "collecting", "extracting" and "finished". Never throws: a
// failed search becomes the final message of a failed run. `options` differ from the defaults
// only in tests and the command line's test-site mode. `query_ended` hears how each query ended,
// by its place among the queries, before the next one starts.
JobOutcome run_maps_job(const Database& store, const MapsJobRequest& request, const StopFlag& collection_stop,
                        const StopFlag& extraction_stop, const JobCallbacks<ReportedLead>& callbacks,
                        const GoogleMapsScraper::Options& options = {},
                        const std::function<void(std::size_t, const QueryCount&)>& query_ended = {});

// "Extraction completed. Saved {n} new lead{s}." behind the prefix of the stop that ended it; a
// run of several queries ends "... new lead{s} over {q} quer{y,ies}." with the number searched.
std::string maps_job_completed_message(int saved, bool collection_stopped, bool extraction_stopped,
                                       std::optional<int> queries_searched = std::nullopt);

// The completed message of an area run: "... Saved {n} new lead{s} over {c} map cell{s}.", with
// "over {q} quer{y,ies} and {c} map cell{s}" for several queries, and a last sentence counting the
// cells that could not be searched, if any.
std::string maps_area_completed_message(int saved, const MapAreaSearch::Totals& totals, bool collection_stopped,
                                        bool extraction_stopped, std::optional<int> queries_searched = std::nullopt);

// "Extraction failed: {error}", and when leads were saved before the failure (they stay saved),
// ". Saved {n} new lead{s}." after it.
std::string maps_job_failed_message(const std::string& error, int saved);

}  // namespace ft
