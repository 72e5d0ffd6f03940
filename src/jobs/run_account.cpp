#include "jobs/run_account.h"

#include "core/scan_outcome.h"

namespace ft {

namespace {

std::int64_t items_with(const RunSummary& run, std::string_view outcome) {
  for (const auto& [name, items] : run.account) {
    if (name == outcome) return items;
  }
  return 0;
}

std::string count_of(std::int64_t count, std::string_view words) {
  return std::to_string(count) + " " + std::string(words);
}

}  // namespace

std::vector<std::pair<std::string, std::int64_t>> website_scan_account(const RunSummary& run) {
  std::vector<std::pair<std::string, std::int64_t>> account;
  for (ScanOutcome outcome : ACCOUNTED_SCAN_OUTCOMES) {
    const std::string name(scan_outcome_name(outcome));
    account.emplace_back(name, items_with(run, name));
  }
  return account;
}

std::vector<std::string> website_scan_account_lines(const RunSummary& run) {
  std::string found;
  std::string failures;
  std::int64_t failed = 0;
  for (ScanOutcome outcome : ACCOUNTED_SCAN_OUTCOMES) {
    const std::int64_t count = items_with(run, scan_outcome_name(outcome));
    if (is_failure(outcome)) {
      failed += count;
      failures += (failures.empty() ? "" : ", ") + count_of(count, scan_outcome_words(outcome));
      continue;
    }
    if (found.empty()) {
      found =
          std::to_string(count) + (count == 1 ? " website " : " websites ") + std::string(scan_outcome_words(outcome));
    } else {
      found += ", " + count_of(count, scan_outcome_words(outcome));
    }
  }
  std::string first = "Run " + std::to_string(run.id) + ": " + found + ", " + count_of(failed, "failed");
  if (run.pending > 0) first += ", " + count_of(run.pending, "not yet scanned");
  std::vector<std::string> lines{first + "."};
  if (failed > 0) lines.push_back("Failed: " + failures + ".");
  return lines;
}

}  // namespace ft
