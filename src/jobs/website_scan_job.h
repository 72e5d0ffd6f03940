#pragma once
// The website worker: scans a list of websites, one after another or several at once, saves one
// scan row per site and reports rows, progress and status texts. The window and ferntrace-cli
// both run it.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "core/stop_flag.h"
#include "store/database.h"

namespace ft {

struct WebsiteScanCallbacks {
  std::function<void(const ScanRow&)> scan;        // each row once it is saved (or could not be)
  std::function<void(int)> progress;               // whole percent of the list done, 0 to 100
  std::function<void(const std::string&)> status;  // "Scanning 2/40: https://..."
};

// Scans one website, as enrich_website does.
using WebsiteScanner = std::function<ContactFindings(std::string_view website, std::function<bool()> stopped)>;

inline constexpr std::size_t MAX_FAILURE_CHARACTERS = 160;
inline constexpr std::size_t MAX_SAVE_FAILURE_CHARACTERS = 140;

// How many websites may be scanned at once.
inline constexpr int MIN_PARALLEL_SITES = 1;
inline constexpr int MAX_PARALLEL_SITES = 32;

// The scan row of one website from its contact findings: the list's address, the contacts, and
// the status with the number of pages read.
ScanRow scan_row_from_findings(const std::string& website, const ContactFindings& findings);

struct WebsiteScanOutcome {
  std::string message;      // the final message, as the status label shows it
  std::size_t unsaved = 0;  // rows reported with "Could not save result: ..."
};

// The line that owns up to rows the store refused: "1 result could not be saved."
std::string unsaved_results_message(std::size_t unsaved);

// Runs the whole list and returns the final message with the number of rows the store refused.
// Up to `parallel_sites` websites (1 to 32) are scanned at once, each with its pages one after
// another; with 1, everything runs on the calling thread. Each row is saved and reported the
// moment its website is done, so rows arrive in the order websites finish; the callbacks are
// never called from two threads at once. `stop` is tested before each website and, inside the
// scanner, between the pages of one; the websites in hand are finished, saved and reported like
// any other. Nothing a single website does ends the run.
WebsiteScanOutcome run_website_scan(const std::vector<std::string>& websites, const StopFlag& stop,
                                    const Database& database, const WebsiteScanCallbacks& callbacks,
                                    int parallel_sites = MIN_PARALLEL_SITES);

// The same with another scanner: enrich_website with other HTTP settings, say.
WebsiteScanOutcome run_website_scan(const std::vector<std::string>& websites, const StopFlag& stop,
                                    const Database& database, const WebsiteScanCallbacks& callbacks,
                                    const WebsiteScanner& scanner, int parallel_sites = MIN_PARALLEL_SITES);

}  // namespace ft
