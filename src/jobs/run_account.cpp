/*
 * Turns a stored run's totals into name and count pairs and into sentences for the operator.
 * Website scans are counted by item outcome, from run.account; map runs by listing, from
 * run.counts, with the state of their queries added when some failed or remain. run_account and
 * run_account_lines choose the form by the run's kind.
 */
#include "jobs/run_account.h"

#include <array>

#include "core/scan_outcome.h"

namespace ft {

namespace {

// A name without an entry counts as 0, so an account can list outcomes that did not occur.
std::int64_t count_named(const ItemCounts& counts, std::string_view wanted) {
  for (const auto& [name, count] : counts) {
    if (name == wanted) return count;
  }
  return 0;
}

std::int64_t items_with(const RunSummary& run, std::string_view outcome) { return count_named(run.account, outcome); }

// The names a map query's listings are counted by, in account order.
constexpr std::array<std::string_view, 4> LISTING_COUNTS{"found", "saved", "duplicates", "failed"};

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

// With successful outcomes A 1 and B 2 and failures C 0 and D 3, run 7 gives "Run 7: 1 website A,
// 2 B, 3 failed." and then "Failed: 0 C, 3 D.", where A to D stand for the outcomes' words.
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
    // Only the first outcome that is not a failure carries the word "website"; the later ones
    // follow as bare counts.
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
  // Failures with a count of 0 are named too, but the line appears only if at least one website
  // failed.
  if (failed > 0) lines.push_back("Failed: " + failures + ".");
  return lines;
}

std::vector<std::pair<std::string, std::int64_t>> maps_run_account(const RunSummary& run) {
  std::vector<std::pair<std::string, std::int64_t>> account;
  for (std::string_view name : LISTING_COUNTS) account.emplace_back(name, count_named(run.counts, name));
  return account;
}

std::vector<std::string> maps_run_account_lines(const RunSummary& run) {
  const std::int64_t found = count_named(run.counts, "found");
  const std::int64_t duplicates = count_named(run.counts, "duplicates");
  std::vector<std::string> lines{"Run " + std::to_string(run.id) + ": " + std::to_string(found) +
                                 (found == 1 ? " listing found, " : " listings found, ") +
                                 count_of(count_named(run.counts, "saved"), "saved") + ", " +
                                 count_of(duplicates, duplicates == 1 ? "duplicate" : "duplicates") + ", " +
                                 count_of(count_named(run.counts, "failed"), "failed") + "."};
  // These are queries, while the "failed" in the line above counts listings, so the two numbers
  // can differ. A run with all its queries searched gets the first line alone.
  if (run.failed > 0 || run.pending > 0) {
    lines.push_back("Queries: " + count_of(run.done, "searched") + ", " + count_of(run.failed, "failed") + ", " +
                    count_of(run.pending, "not yet searched") + ".");
  }
  return lines;
}

std::vector<std::pair<std::string, std::int64_t>> run_account(const RunSummary& run) {
  if (run.kind == run_kind_name(RunKind::website_scan)) return website_scan_account(run);
  if (run.kind == run_kind_name(RunKind::maps)) return maps_run_account(run);
  // A run of another kind gets its stored account unchanged, whereas run_account_lines words
  // anything but a map run as a website scan.
  return run.account;
}

std::vector<std::string> run_account_lines(const RunSummary& run) {
  if (run.kind == run_kind_name(RunKind::maps)) return maps_run_account_lines(run);
  return website_scan_account_lines(run);
}

}  // namespace ft
