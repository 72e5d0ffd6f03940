/*
 * Holds the steps that the map commands share, from reading arguments to running a search and
 * returning its exit status. Recorded and unrecorded searches both pass through
 * search_with_interrupts, which supplies the stop flags and the printing callbacks, and they
 * differ only in the job function they hand it. A resumed run prints its notices and then takes
 * the same path as a new one.
 */
#include "cli/maps_runs.h"

#include <functional>
#include <iostream>

#include "cli/interrupt.h"
#include "cli/job_exit.h"
#include "cli/loopback_host.h"
#include "core/errors.h"
#include "jobs/job_limits.h"
#include "jobs/maps_queries_file.h"
#include "jobs/run_inputs.h"
#include "jobs/two_press_stop.h"
#include "maps/maps_search_url.h"

namespace ft::cli {

namespace {

using Search = std::function<JobOutcome(const StopFlag& collection_stop, const StopFlag& extraction_stop,
                                        const JobCallbacks<ReportedLead>& callbacks)>;

// Like the window's Stop button, a Ctrl-C stops whatever phase is running; the next one stops
// the detail pages too.
int search_with_interrupts(bool several_queries, const Search& search) {
  // The flags are declared before the objects that refer to them, so they are destroyed last. The
  // interrupt handling goes first, then the two-press stop, then the flags.
  StopFlag collection_stop;
  StopFlag extraction_stop;
  TwoPressStop stop(collection_stop, extraction_stop);
  // With several queries the first press has a wider meaning than stopping one phase, so the stop
  // must know this before interrupts are connected.
  stop.start(several_queries);
  const InterruptStops interrupts(stop);
  JobCallbacks<ReportedLead> callbacks = printing_callbacks<ReportedLead>();
  // Phase changes reported by the job reach the stop object, which needs the current phase to
  // choose the flag a press sets.
  callbacks.phase = [&stop](const std::string& phase) { stop.follow_phase(phase); };
  return job_exit_status(search(collection_stop, extraction_stop, callbacks));
}

}  // namespace

MapsJobRequest searches_asked_for(const Args& args) {
  MapsJobRequest request;
  if (const auto queries_file = args.value("queries")) {
    if (!args.positional.empty()) throw UsageError("give either KEYWORD LOCATION or --queries FILE, not both");
    // The request goes back without queries; the caller finds the run by the file's path instead.
    if (args.flag("resume")) return request;
    // Warnings go to stderr, because stdout carries the JSON lines.
    request.queries =
        read_maps_queries_file(*queries_file, [](const std::string& warning) { std::cerr << warning << std::endl; });
    if (request.queries.empty()) throw InvalidArgument("The queries file holds no queries.");
    return request;
  }
  if (args.positional.size() != 2) throw UsageError("expected KEYWORD LOCATION or --queries FILE");
  request.keyword = trim_search_text(args.positional[0]);
  request.location = trim_search_text(args.positional[1]);
  // Tested after trimming, so an argument of nothing but spaces counts as missing.
  if (request.keyword.empty() || request.location.empty()) throw InvalidArgument("Enter keyword and location.");
  return request;
}

int max_leads(const Args& args, bool cover_area) {
  // An area run covers its whole area unless told to stop sooner.
  const int most = cover_area ? MAX_AREA_LEADS_LIMIT : MAX_LEADS_LIMIT;
  // Read as long long and compared before narrowing, so a huge number is refused, not wrapped. For
  // example, --max 6000 is too many for a plain search but fits an area run.
  const long long max_results = args.number_or("max", cover_area ? most : DEFAULT_MAX_LEADS);
  if (max_results < 1 || max_results > most) {
    throw UsageError("--max takes a whole number from 1 to " + std::to_string(most));
  }
  return static_cast<int>(max_results);
}

GoogleMapsScraper::Options maps_browser_options(const MapsBrowserSettings& browser) {
  GoogleMapsScraper::Options options;
  options.origin = browser.origin;
  options.headless = browser.headless;
  if (browser.fast) {
    // The origin is checked only for fast pacing; at normal pacing any origin is passed on.
    if (!is_loopback_address(options.origin)) {
      throw InvalidArgument(
          "--fast is accepted only with a --maps-origin on this machine (127.0.0.0/8, localhost, [::1]).");
    }
    options.pacing = MapsPacing::fast();
  }
  return options;
}

int search_maps_run(const RunQueue& queue, const Database& store, std::int64_t run_id, WantedItems wanted,
                    const GoogleMapsScraper::Options& options) {
  // Asking for two items is enough to tell one query from several, without loading the whole list.
  // Only items of the wanted kind count, so a long run with one query left is treated as a single
  // search.
  const bool several = queue.next_items(run_id, wanted, 0, 2).size() > 1;
  // Capturing by reference works because the search is called before search_with_interrupts
  // returns.
  return search_with_interrupts(several, [&](const StopFlag& collection_stop, const StopFlag& extraction_stop,
                                             const JobCallbacks<ReportedLead>& callbacks) {
    return run_maps_run(queue, store, run_id, wanted, collection_stop, extraction_stop, callbacks, options);
  });
}

int search_maps_unrecorded(const Database& store, const MapsJobRequest& request,
                           const GoogleMapsScraper::Options& options) {
  return search_with_interrupts(
      request.queries.size() > 1, [&](const StopFlag& collection_stop, const StopFlag& extraction_stop,
                                      const JobCallbacks<ReportedLead>& callbacks) {
        return run_maps_job(store, request, collection_stop, extraction_stop, callbacks, options);
      });
}

int resume_maps_run(const RunQueue& queue, const Database& store, const RunSummary& run,
                    const GoogleMapsScraper::Options& options) {
  // A changed queries file only causes a warning; the run still goes on with its stored items.
  if (const auto warning = changed_list_warning(run)) std::cerr << *warning << std::endl;
  std::cerr << "Resuming run " << run.id << ": " << run.pending << " of " << run.items
            << (run.items == 1 ? " query" : " queries") << " left to search..." << std::endl;
  // Only pending items are taken, so failed queries are left for the retry command.
  return search_maps_run(queue, store, run.id, WantedItems::pending, options);
}

}  // namespace ft::cli
