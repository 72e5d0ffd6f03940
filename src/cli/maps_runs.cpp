#include "cli/maps_runs.h"

#include <functional>
#include <iostream>

#include "cli/interrupt.h"
#include "cli/job_exit.h"
#include "cli/loopback_host.h"
#include "core/errors.h"
#include "jobs/run_inputs.h"
#include "jobs/two_press_stop.h"

namespace ft::cli {

namespace {

using Search = std::function<JobOutcome(const StopFlag& collection_stop, const StopFlag& extraction_stop,
                                        const JobCallbacks<ReportedLead>& callbacks)>;

// Like the window's Stop button, a Ctrl-C stops whatever phase is running; the next one stops
// the detail pages too.
int search_with_interrupts(bool several_queries, const Search& search) {
  StopFlag collection_stop;
  StopFlag extraction_stop;
  TwoPressStop stop(collection_stop, extraction_stop);
  stop.start(several_queries);
  const InterruptStops interrupts(stop);
  JobCallbacks<ReportedLead> callbacks = printing_callbacks<ReportedLead>();
  callbacks.phase = [&stop](const std::string& phase) { stop.follow_phase(phase); };
  return job_exit_status(search(collection_stop, extraction_stop, callbacks));
}

}  // namespace

GoogleMapsScraper::Options maps_browser_options(const MapsBrowserSettings& browser) {
  GoogleMapsScraper::Options options;
  options.origin = browser.origin;
  options.headless = browser.headless;
  if (browser.fast) {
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
  const bool several = queue.next_items(run_id, wanted, 0, 2).size() > 1;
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
  if (const auto warning = changed_list_warning(run)) std::cerr << *warning << std::endl;
  std::cerr << "Resuming run " << run.id << ": " << run.pending << " of " << run.items
            << (run.items == 1 ? " query" : " queries") << " left to search..." << std::endl;
  return search_maps_run(queue, store, run.id, WantedItems::pending, options);
}

}  // namespace ft::cli
