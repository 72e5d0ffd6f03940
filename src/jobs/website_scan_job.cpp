#include "jobs/website_scan_job.h"

#include <algorithm>
#include <exception>
#include <mutex>

#include "core/utf8.h"
#include "jobs/worker_threads.h"
#include "web/site_scan.h"

namespace ft {

namespace {

std::string counted(std::int64_t count, const std::string& singular, const std::string& plural) {
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

ScanRow scan_website(const std::string& website, const StopFlag& stop, const WebsiteScanner& scanner) {
  try {
    return scan_row_from_findings(website, scanner(website, [&stop] { return stop.is_set(); }));
  } catch (const std::exception& failure) {
    return ScanRow{website, "", "", "", "", "Failed: " + first_characters(failure.what(), MAX_FAILURE_CHARACTERS)};
  }
}

}  // namespace

ScanRow scan_row_from_findings(const std::string& website, const ContactFindings& findings) {
  std::string status = findings.scan_status;
  if (findings.pages_scanned != 0) {
    status += " (" + counted(findings.pages_scanned, "page scanned", "pages scanned") + ")";
  }
  if (status.empty()) status = "No contacts found";
  return ScanRow{website, findings.email, findings.phone, findings.social_links, findings.contact_page, status};
}

std::string unsaved_results_message(std::size_t unsaved) {
  return counted(static_cast<std::int64_t>(unsaved), "result", "results") + " could not be saved.";
}

WebsiteScanOutcome run_website_scan(const std::vector<std::string>& websites, const StopFlag& stop,
                                    const Database& database, const WebsiteScanCallbacks& callbacks,
                                    int parallel_sites) {
  return run_website_scan(
      websites, stop, database, callbacks,
      [](std::string_view website, std::function<bool()> stopped) { return enrich_website(website, std::move(stopped)); },
      parallel_sites);
}

WebsiteScanOutcome run_website_scan(const std::vector<std::string>& websites, const StopFlag& stop,
                                    const Database& database, const WebsiteScanCallbacks& callbacks,
                                    const WebsiteScanner& scanner, int parallel_sites) {
  const std::size_t total = websites.size();
  // Hands out the websites and orders the saving and reporting of results, so the callbacks see
  // one thread at a time and the counts stay consistent.
  std::mutex mutex;
  std::size_t started = 0;
  std::size_t completed = 0;
  std::size_t unsaved = 0;
  // No more threads than websites: a short list does not start threads that would find no work.
  int threads = std::clamp(parallel_sites, MIN_PARALLEL_SITES, MAX_PARALLEL_SITES);
  if (total < static_cast<std::size_t>(threads)) threads = std::max(static_cast<int>(total), MIN_PARALLEL_SITES);

  run_on_worker_threads(threads, [&](const std::function<bool()>& another_failed) {
    for (;;) {
      std::size_t index = 0;
      {
        std::lock_guard lock(mutex);
        if (stop.is_set() || started == total || another_failed()) return;
        index = ++started;
        if (callbacks.status) {
          callbacks.status("Scanning " + std::to_string(index) + "/" + std::to_string(total) + ": " +
                           websites[index - 1]);
        }
      }
      ScanRow row = scan_website(websites[index - 1], stop, scanner);
      std::lock_guard lock(mutex);
      try {
        database.save_website_scan(row);
      } catch (const std::exception& failure) {
        row.status = "Could not save result: " + first_characters(failure.what(), MAX_SAVE_FAILURE_CHARACTERS);
        ++unsaved;
      }
      if (callbacks.scan) callbacks.scan(row);
      ++completed;
      if (callbacks.progress) {
        callbacks.progress(static_cast<int>(static_cast<double>(completed) / static_cast<double>(total) * 100));
      }
    }
  });

  std::string message = "Website scan completed: " + std::to_string(completed) + "/" + std::to_string(total) + ".";
  if (stop.is_set()) {
    message = "Website scan stopped after " + std::to_string(completed) + "/" + std::to_string(total) + ". " + message;
  }
  return {message, unsaved};
}

}  // namespace ft
