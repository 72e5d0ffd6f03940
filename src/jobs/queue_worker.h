#pragma once
// A worker on a shared queue: threads that claim items of queued runs from the store under a
// lease, do each exactly as its run's job does one item, store its result with its done mark and
// free its host for the next worker. Many such workers, on one machine or many, may share a store.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/stop_flag.h"
#include "jobs/job_contract.h"
#include "jobs/maps_job.h"
#include "maps/google_maps_scraper.h"
#include "store/database.h"
#include "store/item_leases.h"
#include "store/run_queue.h"
#include "web/site_scan.h"

namespace ft {

// The least pause between two items of one website host, whichever workers do them; a longer
// robots Crawl-delay, up to MAX_CRAWL_DELAY, takes its place.
inline constexpr std::chrono::milliseconds MIN_HOST_PAUSE{1000};

struct QueueWorkerSettings {
  // Names the worker in the store (claims, host turns), unique among the store's workers: the
  // machine's name and the process id. Each thread adds its number.
  std::string name;
  int threads = 1;
  // Map items start a browser; only the first thread takes them, so a worker runs one at a time.
  std::vector<RunKind> kinds{RunKind::website_scan};
  bool until_empty = false;
  std::chrono::seconds lease = DEFAULT_LEASE;
  WebsiteScanner scanner = website_scanner();
  // The browser of a map run's items, from the run's stored settings; throws what refuses them.
  std::function<GoogleMapsScraper::Options(const std::string& run_settings)> maps_options;
  // How long the worker waits for new items: doubled after each empty look, up to the longest.
  std::chrono::milliseconds shortest_wait{200};
  std::chrono::milliseconds longest_wait{5000};
};

// The worker's reports, never called from two threads at once.
struct QueueWorkerCallbacks {
  std::function<void(const std::string&)> log;
  std::function<void(const ScanRow&)> scan_row;
  std::function<void(const ReportedLead&)> lead;
  std::function<void(const std::string&)> done;
};

// Works until `stop` is set, or with until_empty until no item of those kinds is left pending and
// none is in hand anywhere. A result the store could not take is reported with the refusal and
// counted in the outcome's `unsaved`; its item comes back when its lease runs out. A store that
// cannot be reached is tried again after a growing pause. Never throws.
JobOutcome run_queue_worker(const Database& database, const QueueWorkerSettings& settings, const StopFlag& stop,
                            const QueueWorkerCallbacks& callbacks);

}  // namespace ft
