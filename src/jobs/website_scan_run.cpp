/*
 * Drives a website scan from items kept in the store. run_website_scan_run loads the wanted items,
 * marks the run as running and passes their addresses to run_website_scan; the save callback uses
 * the index it gets back to find the item each row belongs to. Once the scan returns, end_run
 * records the end state and sends the final message.
 */
#include "jobs/website_scan_run.h"

#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>

#include "core/scan_outcome.h"
#include "jobs/run_account.h"
#include "jobs/run_inputs.h"
#include "jobs/website_scan_job.h"

namespace ft {

bool store_website_item(const RunQueue& queue, const Database& database, const RunItem& item, const ScanRow& row) {
  const ScanOutcome outcome = scan_outcome(row);
  if (outcome == ScanOutcome::stopped) {
    database.save_website_scan(row);
    return false;
  }
  const bool failed = is_failure(outcome);
  // Only a failed item carries the row's status as its error text; for others the outcome name
  // stands alone.
  return queue.finish_scan_item(item, row, {failed, std::string(scan_outcome_name(outcome)), failed ? row.status : ""});
}

std::string website_list_inputs(const std::filesystem::path& list_file) { return list_file_inputs(list_file); }

std::int64_t create_website_scan_run(const RunQueue& queue, const std::filesystem::path& list_file,
                                     const std::vector<std::string>& websites, int parallel_sites) {
  // An unreadable list file gives an empty fingerprint here and does not prevent the run from
  // being created.
  return queue.create_run({RunKind::website_scan, website_list_inputs(list_file),
                           nlohmann::json{{"jobs", parallel_sites}}.dump(), file_fingerprint(list_file), websites});
}

int stored_parallel_sites(const RunSummary& run) {
  const nlohmann::json settings = stored_object(run.settings);
  const auto jobs = settings.find("jobs");
  if (jobs == settings.end() || !jobs->is_number_integer()) return MIN_PARALLEL_SITES;
  // Clamped as a 64-bit number before narrowing, so 5000000000 becomes 32 instead of wrapping, and
  // 0 becomes 1.
  return static_cast<int>(std::clamp<std::int64_t>(jobs->get<std::int64_t>(), MIN_PARALLEL_SITES, MAX_PARALLEL_SITES));
}

JobOutcome run_website_scan_run(const RunQueue& queue, const Database& database, std::int64_t run_id,
                                WantedItems wanted, const StopFlag& stop, const JobCallbacks<ScanRow>& callbacks,
                                const WebsiteScanner& scanner, int parallel_sites) {
  WebsiteScanWork work;
  std::vector<RunItem> items;
  try {
    const std::optional<RunSummary> run = queue.find_run(run_id);
    if (!run) throw std::runtime_error("run " + std::to_string(run_id) + " is not in the store");
    items = all_run_items(queue, run_id, wanted);
    const std::size_t finished_before = static_cast<std::size_t>(run->done + run->failed);
    // With 780 done, 20 failed and 200 pending, a resume counts on from 800 of 1000, while a retry
    // of the 20 failed items counts from 0 of 20.
    work.finished_before = wanted == WantedItems::pending ? finished_before : 0;
    work.total = work.finished_before + items.size();
    queue.set_run_state(run_id, run_state::RUNNING);
  } catch (const std::exception& failure) {
    // Uses end_job directly because no website has been scanned yet, so there is no account to
    // log.
    return end_job(callbacks, {JobEnd::failed, std::string("Website scan failed: ") + failure.what()});
  }
  // Keeps the order of items, since the save callback below pairs websites[index] with
  // items[index].
  for (const RunItem& item : items) work.websites.push_back(item.item);
  work.save = [&](std::size_t index, const ScanRow& row) { store_website_item(queue, database, items[index], row); };

  // The final message waits for the run's end state and account.
  JobCallbacks<ScanRow> until_done = callbacks;
  // Cleared only in the copy: end_run receives the original callbacks and delivers the final
  // message itself.
  until_done.done = nullptr;
  return end_run(queue, run_id, callbacks, run_website_scan(work, stop, until_done, scanner, parallel_sites));
}

}  // namespace ft
