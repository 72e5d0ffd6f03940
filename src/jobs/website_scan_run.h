#pragma once
// The website scan as a run kept in the store: the list's websites are written as the run's
// items before the first request, each site's row is stored with its item's done mark, and a
// run that was stopped or lost goes on with the sites not yet done, or tries its failed ones
// again. The window and ferntrace-cli both run it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/stop_flag.h"
#include "jobs/job_contract.h"
#include "jobs/job_limits.h"
#include "jobs/run_inputs.h"
#include "store/database.h"
#include "store/run_queue.h"
#include "web/site_scan.h"

namespace ft {

// The inputs a website scan run is known by: the list file's absolute path, as JSON text.
std::string website_list_inputs(const std::filesystem::path& list_file);

// Stores one site's row: a finished scan together with its item's end, true when that ended the
// item (false when it was already done, and the row then stays out); a stopped scan's row alone,
// its item left pending (false).
bool store_website_item(const RunQueue& queue, const Database& database, const RunItem& item, const ScanRow& row);

// Writes a new run over the websites read from the list; returns its id.
std::int64_t create_website_scan_run(const RunQueue& queue, const std::filesystem::path& list_file,
                                     const std::vector<std::string>& websites, int parallel_sites);

// What a stored run was started with; a setting that cannot be read falls back to its default.
int stored_parallel_sites(const RunSummary& run);

// Scans the run's items of that kind, pending (a new run, or a resume) or failed with tries left
// (a retry). Counts and progress of a resume go on from the items finished before. A site whose
// scan was stopped keeps its row but stays pending. Before the final message, the run's account
// goes to `log`. Never throws.
JobOutcome run_website_scan_run(const RunQueue& queue, const Database& database, std::int64_t run_id,
                                WantedItems wanted, const StopFlag& stop, const JobCallbacks<ScanRow>& callbacks,
                                const WebsiteScanner& scanner, int parallel_sites = MIN_PARALLEL_SITES);

}  // namespace ft
