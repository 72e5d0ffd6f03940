#pragma once
// The website worker: scans a list of websites, one after another or several at once, saves one
// scan row per site and reports rows, progress and status texts. The window and ferntrace-cli
// both run it.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/stop_flag.h"
#include "jobs/job_contract.h"
#include "jobs/job_limits.h"
#include "store/database.h"
#include "web/site_scan.h"

namespace ft {

// The scan row of one website from its contact findings: the list's address, the contacts, and
// the status with the number of pages read.
ScanRow scan_row_from_findings(const std::string& website, const ContactFindings& findings);

// One website of a list scanned into its row; never throws: a scan that gives out becomes the
// row's "Failed: ..." status. `stop` is tested between its pages.
ScanRow scan_website(const std::string& website, const StopFlag& stop, const WebsiteScanner& scanner);

// Runs the whole list; never throws. Up to `parallel_sites` websites (1 to 32) are scanned at
// once, each with its pages one after another, and never two of one host (HostTurns): a worker
// takes the next website of a free host meanwhile. With 1, everything runs on the calling thread.
// Each row is saved and reported the moment its website is done, so rows arrive in the order
// websites finish; the callbacks are never called from two threads at once. `stop` is tested
// before each website and, inside the scanner, between the pages of one; the websites in hand
// are finished, saved and reported like any other. Nothing a single website does ends the run;
// a failing report does, as a failed run.
JobOutcome run_website_scan(const std::vector<std::string>& websites, const StopFlag& stop, const Database& database,
                            const JobCallbacks<ScanRow>& callbacks, int parallel_sites = MIN_PARALLEL_SITES);

// The same with another scanner: website_scanner with other HTTP settings, say.
JobOutcome run_website_scan(const std::vector<std::string>& websites, const StopFlag& stop, const Database& database,
                            const JobCallbacks<ScanRow>& callbacks, const WebsiteScanner& scanner,
                            int parallel_sites = MIN_PARALLEL_SITES);

// The websites of one stretch of a longer run, and where their rows go.
struct WebsiteScanWork {
  std::vector<std::string> websites;
  // Of the whole run: the websites finished before this stretch and all of them, so that the
  // "Scanning 801/1000" lines, the progress and the final message go on from there.
  std::size_t finished_before = 0;
  std::size_t total = 0;
  // Stores the row of websites[index]; what it throws becomes the row's "Could not save result".
  std::function<void(std::size_t index, const ScanRow& row)> save;
};

JobOutcome run_website_scan(const WebsiteScanWork& work, const StopFlag& stop, const JobCallbacks<ScanRow>& callbacks,
                            const WebsiteScanner& scanner, int parallel_sites = MIN_PARALLEL_SITES);

}  // namespace ft
