#include "jobs/website_scan_job.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>

#include "core/utf8.h"
#include "jobs/host_turns.h"
#include "jobs/item_loop.h"
#include "jobs/worker_threads.h"

namespace ft {

namespace {

std::string counted(std::int64_t count, const std::string& singular, const std::string& plural) {
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

void scan_all(const WebsiteScanWork& work, const StopFlag& stop, const JobCallbacks<ScanRow>& callbacks,
              const WebsiteScanner& scanner, int parallel_sites, ItemCount& count) {
  // Hands out the websites and orders the saving and reporting of results, so the callbacks see
  // one thread at a time and the counts stay consistent.
  std::mutex mutex;
  std::size_t started = 0;
  const std::size_t websites = work.websites.size();
  // One scan at a time per host; a worker with no free host waits for one to be given back.
  HostTurns turns(work.websites);
  std::condition_variable host_freed;
  // No more threads than websites, nor than hosts: a short list does not start threads that would
  // find no work.
  int threads = std::clamp(parallel_sites, MIN_PARALLEL_SITES, MAX_PARALLEL_SITES);
  if (websites < static_cast<std::size_t>(threads)) {
    threads = std::max(static_cast<int>(websites), MIN_PARALLEL_SITES);
  }
  threads = std::min(threads, std::max(static_cast<int>(turns.host_count()), MIN_PARALLEL_SITES));

  run_on_worker_threads(threads, [&](const std::function<bool()>& another_failed) {
    for (;;) {
      std::size_t index = 0;
      {
        std::unique_lock lock(mutex);
        std::optional<std::size_t> next;
        // Stops and failures are not signalled to the waiters, so they wait in short slices.
        while (!stop.is_set() && !turns.all_taken() && !another_failed() && !(next = turns.take())) {
          host_freed.wait_for(lock, std::chrono::milliseconds(50));
        }
        if (!next) return;
        index = *next;
        report(callbacks.log, "Scanning " + item_fraction(work.finished_before + ++started, count.total) + ": " +
                                  work.websites[index]);
      }
      ScanRow row = scan_website(work.websites[index], stop, scanner);
      std::lock_guard lock(mutex);
      turns.give_back(index);
      host_freed.notify_all();
      const auto save = [&work, index](const ScanRow& done) { work.save(index, done); };
      save_and_report_item(row, save, callbacks, count);
    }
  });
}

}  // namespace

ScanRow scan_website(const std::string& website, const StopFlag& stop, const WebsiteScanner& scanner) {
  try {
    return scan_row_from_findings(website, scanner(website, [&stop] { return stop.is_set(); }));
  } catch (const std::exception& failure) {
    return ScanRow{website, "", "", "", "", failed_item_status(failure)};
  }
}

ScanRow scan_row_from_findings(const std::string& website, const ContactFindings& findings) {
  std::string status = findings.scan_status;
  if (findings.pages_scanned != 0) {
    status += " (" + counted(findings.pages_scanned, "page scanned", "pages scanned") + ")";
  }
  if (status.empty()) status = "No contacts found";
  return ScanRow{website, findings.email, findings.phone, findings.social_links, findings.contact_page, status};
}

JobOutcome run_website_scan(const std::vector<std::string>& websites, const StopFlag& stop, const Database& database,
                            const JobCallbacks<ScanRow>& callbacks, int parallel_sites) {
  return run_website_scan(websites, stop, database, callbacks, website_scanner(), parallel_sites);
}

JobOutcome run_website_scan(const std::vector<std::string>& websites, const StopFlag& stop, const Database& database,
                            const JobCallbacks<ScanRow>& callbacks, const WebsiteScanner& scanner, int parallel_sites) {
  const WebsiteScanWork work{websites, 0, websites.size(),
                             [&](std::size_t, const ScanRow& row) { database.save_website_scan(row); }};
  return run_website_scan(work, stop, callbacks, scanner, parallel_sites);
}

JobOutcome run_website_scan(const WebsiteScanWork& work, const StopFlag& stop, const JobCallbacks<ScanRow>& callbacks,
                            const WebsiteScanner& scanner, int parallel_sites) {
  ItemCount count{work.total, work.finished_before};
  try {
    scan_all(work, stop, callbacks, scanner, parallel_sites, count);
  } catch (const std::exception& failure) {
    // Each website's own failures are already rows; this is the run itself giving out.
    return end_job(callbacks, {JobEnd::failed, std::string("Website scan failed: ") + failure.what(), count.unsaved});
  } catch (...) {
    return end_job(callbacks, {JobEnd::failed, "Website scan failed: unknown error", count.unsaved});
  }
  return end_job(callbacks,
                 {JobEnd::finished, items_done_message("Website scan", count, stop.is_set()), count.unsaved});
}

}  // namespace ft
