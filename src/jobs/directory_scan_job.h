#pragma once
// The directory worker: harvests one directory results page, enriches every listing that names
// a website, saves each row as it comes and reports rows, progress and status texts. The window
// and ferntrace-cli both run it.
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/records.h"
#include "core/stop_flag.h"
#include "directory/directory_page_harvest.h"
#include "jobs/job_contract.h"
#include "jobs/job_limits.h"
#include "store/database.h"
#include "web/site_scan.h"

namespace ft {

// What the operator chose, read once at the start; later changes of the inputs do not reach the run.
struct DirectoryScanRequest {
  std::string url;  // the results-page address, as directory_scan_address gives it
  std::size_t max_results = DEFAULT_MAX_DIRECTORY_ROWS;
  std::string keyword;  // the service keyword or category, trimmed
  bool enrich = true;   // visit the listed websites for public contacts
};

struct DirectoryScanOptions {
  HarvestPacing pacing{};    // the product's waits unless tests or --fast shorten them
  WebsiteScanner scanner{};  // enrich_website when empty
};

// Runs the whole scan on the calling thread, reporting there in the order things happen
// ("Processing 2/25: Acme Digital"); never throws. It ends not_started when the page may not or
// cannot be harvested. `stop` is tested by the harvest between its collection cycles, before
// each row, and by the website scan of a row between its pages. Each website scan runs on a
// thread of its own while this thread waits for it.
JobOutcome run_directory_scan(const DirectoryScanRequest& request, const StopFlag& stop, const Database& database,
                              const JobCallbacks<DirectoryRow>& callbacks, const DirectoryScanOptions& options = {});

// The row with the contact findings of its website merged in, and its status set from them.
DirectoryRow enriched_directory_row(DirectoryRow row, const ContactFindings& findings);

// Comma-separated lists joined into one: items trimmed, empty ones dropped, and an item met
// before in any letter case dropped, so the first spelling and place win. Joined by ", ".
std::string _merge_contact_values(std::initializer_list<std::string_view> values);

// The harvest's waits at a tenth of the product's, its time-outs unchanged: only ever for a
// directory page on this machine.
HarvestPacing fast_harvest_pacing();

}  // namespace ft
