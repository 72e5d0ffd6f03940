#include "store/row_outcome.h"

namespace ft {

namespace {

using namespace outcome_text;

constexpr std::string_view SCAN_OUTCOMES[] = {FOUND_EMAIL, PHONE_ONLY, NOTHING_FOUND, FAILED, STOPPED, NOT_SAVED};
constexpr std::string_view LISTING_OUTCOMES[] = {ENRICHED, SAVED, NOT_SAVED};

}  // namespace

std::span<const std::string_view> table_outcomes(StoredTable table) {
  if (table == StoredTable::website_scans) return SCAN_OUTCOMES;
  return LISTING_OUTCOMES;
}

std::string_view scan_outcome_text(ScanOutcome outcome) {
  switch (outcome) {
    case ScanOutcome::emails:
      return FOUND_EMAIL;
    case ScanOutcome::phones_only:
      return PHONE_ONLY;
    case ScanOutcome::nothing_found:
      return NOTHING_FOUND;
    case ScanOutcome::stopped:
      return STOPPED;
    case ScanOutcome::could_not_connect:
    case ScanOutcome::timed_out:
    case ScanOutcome::http_error:
    case ScanOutcome::not_html:
      return FAILED;
  }
  return FAILED;
}

}  // namespace ft
