/*
 * Runs website scans for several commands, each with Ctrl-C connected to a stop flag and rows
 * printed as they arrive. A resumed run prints its notices and then joins scan_website_run, while
 * a scan the store could not record calls the job directly on the list. Both turn the job's
 * outcome into the exit status in the same way.
 */
#include "cli/website_scan_runs.h"

#include <iostream>

#include "cli/interrupt.h"
#include "cli/job_exit.h"
#include "jobs/job_limits.h"
#include "jobs/website_scan_job.h"
#include "jobs/website_scan_run.h"
#include "web/site_scan.h"

namespace ft::cli {

int parallel_sites(const Args& args) {
  // Kept as long long until the range is checked, so an oversized number is refused before the
  // cast.
  const long long jobs = args.number_or("jobs", MIN_PARALLEL_SITES);
  if (jobs < MIN_PARALLEL_SITES || jobs > MAX_PARALLEL_SITES) {
    throw UsageError("--jobs must be a whole number from " + std::to_string(MIN_PARALLEL_SITES) + " to " +
                     std::to_string(MAX_PARALLEL_SITES));
  }
  return static_cast<int>(jobs);
}

int scan_website_run(const RunQueue& queue, const Database& database, std::int64_t run_id, WantedItems wanted,
                     int parallel_sites) {
  StopFlag stop;
  // Declared after the flag it points to, so it is destroyed first and never outlives it.
  InterruptStops interrupts{&stop};
  const JobCallbacks<ScanRow> callbacks = printing_callbacks<ScanRow>();
  return job_exit_status(
      run_website_scan_run(queue, database, run_id, wanted, stop, callbacks, website_scanner(), parallel_sites));
}

int scan_websites_unrecorded(const std::vector<std::string>& websites, const Database& database, int parallel_sites) {
  StopFlag stop;
  InterruptStops interrupts{&stop};
  return job_exit_status(run_website_scan(websites, stop, database, printing_callbacks<ScanRow>(), parallel_sites));
}

int resume_website_run(const RunQueue& queue, const Database& database, const RunSummary& run) {
  if (const auto warning = changed_list_warning(run)) std::cerr << *warning << std::endl;
  std::cerr << "Resuming run " << run.id << ": " << run.pending << " of " << run.items
            << (run.items == 1 ? " website" : " websites") << " left to scan..." << std::endl;
  // Uses the parallelism stored with the run and only its pending items; failed ones wait for a
  // retry.
  return scan_website_run(queue, database, run.id, WantedItems::pending, stored_parallel_sites(run));
}

}  // namespace ft::cli
