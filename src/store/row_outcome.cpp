/*
 * Turns stored fields into the short outcome text of a row and lists the texts and fields this
 * rests on. Scan rows go through scan_outcome and scan_outcome_text; other rows are judged by
 * whether an enrichment field holds text. The returned spans and views point to constants, so they
 * stay valid for the whole program.
 */
#include "store/row_outcome.h"

#include <algorithm>

namespace ft {

namespace {

using namespace outcome_text;

constexpr std::string_view SCAN_OUTCOMES[] = {FOUND_EMAIL, PHONE_ONLY, NOTHING_FOUND, FAILED, STOPPED, NOT_SAVED};
// "not saved" is listed for counting, though reported_outcome does not return it: a refused row
// has no stored fields to read.
constexpr std::string_view LISTING_OUTCOMES[] = {ENRICHED, SAVED, NOT_SAVED};

constexpr std::string_view LEAD_ENRICHMENT[] = {"email", "phone_extra", "social_links", "contact_page"};
constexpr std::string_view DIRECTORY_ENRICHMENT[] = {"email", "social_links", "contact_page"};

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
  // Reached only by a value outside the enum.
  return FAILED;
}

std::span<const std::string_view> enrichment_fields(StoredTable table) {
  if (table == StoredTable::leads) return LEAD_ENRICHMENT;
  if (table == StoredTable::directory_leads) return DIRECTORY_ENRICHMENT;
  return {};
}

std::string_view reported_outcome(StoredTable table, const Record& row) {
  if (table == StoredTable::website_scans) {
    // Only status, email and phone are filled in; the scan's other fields keep their defaults.
    ScanRow scan;
    scan.status = row.text("status");
    scan.email = row.text("email");
    scan.phone = row.text("phone");
    return scan_outcome_text(scan_outcome(scan));
  }
  // One non-empty field is enough: a lead with only a contact_page is "enriched".
  const auto fields = enrichment_fields(table);
  const bool enriched =
      std::any_of(fields.begin(), fields.end(), [&](std::string_view field) { return !row.text(field).empty(); });
  return enriched ? ENRICHED : SAVED;
}

}  // namespace ft
