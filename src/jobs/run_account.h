#pragma once
// A run's account by outcome, as the end of every run reports it and `runs` prints it.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "store/run_queue.h"

namespace ft {

// Every outcome of a website scan with its number of websites, zeros included, in account order.
std::vector<std::pair<std::string, std::int64_t>> website_scan_account(const RunSummary& run);

// "Run 7: 612 websites with e-mails, 201 with phones only, 150 with nothing found, 37 failed."
// and, when some failed, "Failed: 20 could not connect, 9 timed out, 6 HTTP error, 2 not HTML.";
// websites not yet done are named at the end of the first line.
std::vector<std::string> website_scan_account_lines(const RunSummary& run);

// A map run's listings counted by its finished queries: found, saved, duplicates, failed,
// zeros included.
std::vector<std::pair<std::string, std::int64_t>> maps_run_account(const RunSummary& run);

// "Run 4: 40 listings found, 35 saved, 3 duplicates, 2 failed." and, when some query failed or
// is still to do, "Queries: 3 searched, 1 failed, 2 not yet searched."
std::vector<std::string> maps_run_account_lines(const RunSummary& run);

// The account of a run of either kind, as `runs` prints it and the end of a run reports it.
std::vector<std::pair<std::string, std::int64_t>> run_account(const RunSummary& run);
std::vector<std::string> run_account_lines(const RunSummary& run);

}  // namespace ft
