/*
 * Runs threads that each claim one item, scan a website or search a map query, store the result
 * and free the item's host, until stopped or, if asked, until nothing is pending. Worker::work is
 * the loop; it passes a claim to scan_website_item or search_query, and both end in end_item
 * unless the store refused the result, when the lease is left to run out. Slow work is done
 * without the mutex, while storing, counting and reporting happen under it, which is why callbacks
 * do not overlap.
 */
#include "jobs/queue_worker.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "core/scan_outcome.h"
#include "directory/crawl_delay.h"
#include "jobs/item_loop.h"
#include "jobs/lease_keeper.h"
#include "jobs/maps_run.h"
#include "jobs/website_scan_job.h"
#include "jobs/website_scan_run.h"
#include "jobs/worker_threads.h"

namespace ft {

namespace {

using std::chrono::milliseconds;

// A store that cannot be reached is asked again after this, doubled each time up to the longest.
constexpr milliseconds FIRST_RECONNECT_WAIT{1000};
constexpr milliseconds LONGEST_RECONNECT_WAIT{30000};

constexpr std::string_view SEARCHED = "searched";
constexpr std::string_view FAILED = "failed";

// Sleeps in short slices so that a stop is noticed within about 50 ms: a wait of 120 ms sleeps 50,
// 50 and then 20.
void wait_unless_stopped(const StopFlag& stop, milliseconds duration) {
  constexpr milliseconds SLICE{50};
  for (milliseconds waited{0}; waited < duration && !stop.is_set(); waited += SLICE) {
    std::this_thread::sleep_for(std::min(SLICE, duration - waited));
  }
}

std::string item_name(const ItemClaim& claim) {
  return "run " + std::to_string(claim.run_id) + ", item " + std::to_string(claim.item.position);
}

// The worker's threads share its reports and counts.
class Worker {
 public:
  Worker(const Database& database, const QueueWorkerSettings& settings, const StopFlag& stop,
         const QueueWorkerCallbacks& callbacks)
      : database_(database), leases_(database.item_leases()), settings_(settings), stop_(stop), callbacks_(callbacks) {}

  void work(int thread, const std::function<bool()>& another_failed) {
    const std::string name = settings_.name + "/" + std::to_string(thread + 1);
    std::vector<RunKind> kinds = settings_.kinds;
    // Thread 0 alone keeps the map items. In a worker for maps only, the other threads are left
    // without kinds and return at once.
    if (thread > 0) std::erase(kinds, RunKind::maps);
    if (kinds.empty()) return;
    milliseconds idle_wait = settings_.shortest_wait;
    milliseconds reconnect_wait = FIRST_RECONNECT_WAIT;
    while (!stop_.is_set() && !another_failed()) {
      std::optional<ItemClaim> claim;
      try {
        claim = leases_.claim(name, kinds, settings_.lease);
        // An empty claim does not prove the queue is empty, since pending items may have to wait
        // for their host. The load is therefore asked as well before the thread ends.
        if (!claim && settings_.until_empty && leases_.load(kinds).pending == 0) return;
        reconnect_wait = FIRST_RECONNECT_WAIT;
      } catch (const std::exception& failure) {
        log("The store cannot be reached (" + std::string(failure.what()) + "); trying again in " +
            std::to_string(reconnect_wait.count() / 1000) + " s.");
        wait_unless_stopped(stop_, reconnect_wait);
        // The waits run 1, 2, 4, 8, 16 and then 30 seconds, and start over once the store has
        // answered.
        reconnect_wait = std::min(reconnect_wait * 2, LONGEST_RECONNECT_WAIT);
        continue;
      }
      if (!claim) {
        wait_unless_stopped(stop_, idle_wait);
        // With the default settings an idle thread waits 200, 400, 800, 1600, 3200 and then 5000
        // ms; a claimed item brings it back to the shortest wait.
        idle_wait = std::min(idle_wait * 2, settings_.longest_wait);
        continue;
      }
      idle_wait = settings_.shortest_wait;
      // Must be a named object: it lives until the end of this pass and so spans the work, the
      // storing and the release of the item.
      const LeaseKeeper keeper(leases_, *claim, name, settings_.lease);
      if (claim->kind == run_kind_name(RunKind::maps)) {
        search_query(*claim, name);
      } else {
        scan_website_item(*claim, name);
      }
    }
  }

  // Reads the counts without the mutex, so call it only after the worker threads have ended, as
  // run_queue_worker does.
  JobOutcome outcome() const {
    const std::string items = std::to_string(items_done_) + (items_done_ == 1 ? " item" : " items");
    const std::string message = stop_.is_set() ? "Worker stopped: " + items + " done."
                                               : "Worker finished: no item is left to do; " + items + " done.";
    return {JobEnd::finished, message, unsaved_};
  }

 private:
  // Takes the mutex, which is not recursive. Code that already holds it must call report directly,
  // or it would deadlock.
  void log(const std::string& line) {
    std::lock_guard lock(mutex_);
    report(callbacks_.log, line);
  }

  void scan_website_item(const ItemClaim& claim, const std::string& name) {
    log("Scanning " + item_name(claim) + ": " + claim.item.item);
    // Worked out before the lock is taken, because it may have to fetch robots.txt and would hold
    // up the other threads' reports.
    const milliseconds pause = host_pause(claim);
    ScanRow row = scan_website(claim.item.item, stop_, settings_.scanner);
    const bool stopped = scan_outcome(row) == ScanOutcome::stopped;
    bool stored = false;
    const auto save = [&](const ScanRow& done) {
      stored = store_website_item(database_.run_queue(), database_, claim.item, done);
    };
    std::lock_guard lock(mutex_);
    // A result the store refused leaves the item in hand: its lease brings it back.
    if (!save_or_mark_refusal(row, save, unsaved_)) {
      report(callbacks_.scan_row, row);
      return;
    }
    // A scan cut short is given back rather than released, without a pause, and does not count as
    // done.
    if (stopped) {
      end_item(claim, name, std::nullopt);
      report(callbacks_.scan_row, row);
      return;
    }
    // Comes before the check of `stored`, so the host is freed even when another worker's result
    // was kept.
    end_item(claim, name, pause);
    if (!stored) {
      report(callbacks_.log, "Another worker finished " + item_name(claim) + " first; this result is not stored.");
      return;
    }
    ++items_done_;
    report(callbacks_.scan_row, row);
  }

  // Runs one claimed query as a map job of its own, with the maximum and enrichment of its run,
  // and turns the way it ended into the item's result.
  void search_query(const ItemClaim& claim, const std::string& name) {
    const std::optional<MapsQuery> query = stored_maps_query(claim.item.item);
    if (!query) return finish_query(claim, name, {true, std::string(FAILED), "The stored query cannot be read."});
    log("Searching " + item_name(claim) + ": " + query->keyword + " in " + query->location);
    MapsJobRequest request = stored_maps_request(claim.settings);
    request.queries = {*query};
    std::optional<QueryCount> ended;
    JobCallbacks<ReportedLead> callbacks;
    callbacks.log = [this](const std::string& line) { log(line); };
    callbacks.result = [this](const ReportedLead& lead) {
      std::lock_guard lock(mutex_);
      // A lead that carries a status is counted as unsaved.
      if (!lead.status.empty()) ++unsaved_;
      report(callbacks_.lead, lead);
    };
    JobOutcome outcome;
    try {
      // maps_options may throw to refuse the stored settings, so it is called inside the try; its
      // message then becomes the item's error.
      outcome = run_maps_job(database_, request, stop_, stop_, callbacks, settings_.maps_options(claim.settings),
                             [&ended](std::size_t, const QueryCount& count) { ended = count; });
    } catch (const std::exception& refused) {
      outcome = {JobEnd::failed, refused.what()};
    }
    // Still empty when the job ended before reporting on the query, so the job's own message is
    // the best reason there is.
    if (!ended) return finish_query(claim, name, {true, std::string(FAILED), outcome.message});
    switch (ended->end) {
      case QueryCount::End::stopped: {
        // end_item expects the mutex to be held. The lock is confined to this case because
        // finish_query, called in the others, takes it itself.
        std::lock_guard lock(mutex_);
        return end_item(claim, name, std::nullopt);
      }
      case QueryCount::End::challenged:
        // Nobody can answer a challenge in a headless browser: the query fails with it.
        ended->error = "The map service showed a challenge page instead of the results.";
        ended->end = QueryCount::End::failed;
        [[fallthrough]];
      case QueryCount::End::failed:
        return finish_query(claim, name, {true, std::string(FAILED), ended->error, maps_item_counts(*ended)});
      case QueryCount::End::completed:
        return finish_query(claim, name, {false, std::string(SEARCHED), "", maps_item_counts(*ended)});
    }
  }

  void finish_query(const ItemClaim& claim, const std::string& name, const ItemResult& result) {
    std::lock_guard lock(mutex_);
    try {
      // False means the item was already finished elsewhere: it is not counted here, but its claim
      // is still released below. If the call throws, the claim is kept and the item waits for its
      // lease to run out.
      if (!database_.run_queue().finish_item(claim.item, result)) {
        report(callbacks_.log, "Another worker finished " + item_name(claim) + " first.");
      } else {
        ++items_done_;
      }
    } catch (const std::exception& failure) {
      report(callbacks_.log, "Could not record the end of " + item_name(claim) +
                                 "; it comes back to the queue when its lease runs out: " + failure.what());
      return;
    }
    // No pause is needed, since map items are queued without a website host.
    end_item(claim, name, milliseconds{0});
  }

  // Frees the item's host: after its pause once the item is finished, at once when it is given
  // back untried (no pause). A store that fails here costs only the host's turn, which ends with
  // the lease.
  void end_item(const ItemClaim& claim, const std::string& name, std::optional<milliseconds> pause) {
    // Called with the mutex held, hence report and not log.
    try {
      if (pause) {
        leases_.release(claim, name, *pause);
      } else {
        leases_.give_back(claim, name);
      }
    } catch (const std::exception& failure) {
      report(callbacks_.log, "Could not free the host of " + item_name(claim) + ": " + failure.what());
    }
  }

  // What the host's last item left, else its robots Crawl-delay read now; never below the least.
  static milliseconds host_pause(const ItemClaim& claim) {
    const std::optional<milliseconds> known = claim.host_pause ? claim.host_pause : fetch_crawl_delay(claim.item.item);
    // No known delay gives 1000 ms, a delay of 300 ms is raised to 1000, and one of 5 s stays
    // 5000.
    return std::max(known.value_or(MIN_HOST_PAUSE), MIN_HOST_PAUSE);
  }

  // The worker keeps references only, so the caller's objects must outlive it and its threads.
  const Database& database_;
  const ItemLeases& leases_;
  const QueueWorkerSettings& settings_;
  const StopFlag& stop_;
  const QueueWorkerCallbacks& callbacks_;
  // Guards both counts below and the calls to callbacks_.
  std::mutex mutex_;
  std::size_t items_done_ = 0;
  std::size_t unsaved_ = 0;
};

}  // namespace

JobOutcome run_queue_worker(const Database& database, const QueueWorkerSettings& settings, const StopFlag& stop,
                            const QueueWorkerCallbacks& callbacks) {
  Worker worker(database, settings, stop, callbacks);
  std::atomic<int> next_thread{0};
  try {
    run_on_worker_threads(
        std::clamp(settings.threads, MIN_PARALLEL_SITES, MAX_PARALLEL_SITES),
        [&](const std::function<bool()>& another_failed) { worker.work(next_thread++, another_failed); });
  } catch (const std::exception& failure) {
    // Keeps the unsaved count gathered before the failure; only the end and the message are
    // replaced.
    JobOutcome outcome = worker.outcome();
    outcome.end = JobEnd::failed;
    outcome.message = std::string("Worker failed: ") + failure.what();
    report(callbacks.done, outcome.message);
    return outcome;
  }
  JobOutcome outcome = worker.outcome();
  report(callbacks.done, outcome.message);
  return outcome;
}

}  // namespace ft
