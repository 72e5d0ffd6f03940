/*
 * Checks column names against the record field lists and builds the CASE expressions that give a
 * stored row its outcome. The expressions hold only fixed field names and quoted outcome words, so
 * they can be placed in a larger statement without bound values.
 */
#include "store/view_columns.h"

#include <algorithm>
#include <initializer_list>

#include "core/records.h"
#include "store/row_outcome.h"

namespace ft {

namespace {

template <class T>
bool is_field_of(std::string_view name) {
  return std::any_of(RecordFields<T>::LIST.begin(), RecordFields<T>::LIST.end(),
                     [&](const auto& field) { return name == field.name; });
}

// For fixed words only: a quote inside the text would end the literal early.
std::string quoted(std::string_view text) {
  std::string literal(1, '\'');
  literal.append(text);
  literal.push_back('\'');
  return literal;
}

// coalesce makes a missing value count as empty text, so a row with NULL in each field reads as
// saved and one filled field makes it enriched.
std::string outcome_when_any_set(std::initializer_list<const char*> enrichment_fields) {
  std::string sql = "CASE WHEN ";
  for (const char* field : enrichment_fields) {
    if (field != *enrichment_fields.begin()) sql += " OR ";
    sql.append("coalesce(").append(field).append(", '') <> ''");
  }
  return sql + " THEN " + quoted(outcome_text::ENRICHED) + " ELSE " + quoted(outcome_text::SAVED) + " END";
}

}  // namespace

bool is_stored_column(StoredTable table, std::string_view name) {
  switch (table) {
    case StoredTable::leads:
      return is_field_of<Lead>(name) || name == "created_at" || name == "updated_at";
    case StoredTable::website_scans:
      return is_field_of<ScanRow>(name) || name == "scanned_at";
    case StoredTable::directory_leads:
      return is_field_of<DirectoryRow>(name) || name == "updated_at";
  }
  // Reached only by a value outside the enum.
  return false;
}

std::string listing_outcome_sql(StoredTable table) {
  switch (table) {
    case StoredTable::leads:
      return outcome_when_any_set({"email", "phone_extra", "social_links", "contact_page"});
    case StoredTable::directory_leads:
      return outcome_when_any_set({"email", "social_links", "contact_page"});
    case StoredTable::website_scans:
      break;
  }
  return {};
}

// The first matching case wins: a row whose status starts with "Failed" reads as timed_out even
// when it has an email, and a phone counts only without one.
std::string scan_outcome_sql() {
  // A stop or a failure shows in the status's first word; every kind of failure reads the same.
  return "CASE WHEN substr(coalesce(status, ''), 1, 7) = 'Stopped' THEN " +
         quoted(scan_outcome_text(ScanOutcome::stopped)) + " WHEN substr(coalesce(status, ''), 1, 6) = 'Failed' THEN " +
         quoted(scan_outcome_text(ScanOutcome::timed_out)) + " WHEN coalesce(email, '') <> '' THEN " +
         quoted(scan_outcome_text(ScanOutcome::emails)) + " WHEN coalesce(phone, '') <> '' THEN " +
         quoted(scan_outcome_text(ScanOutcome::phones_only)) + " ELSE " +
         quoted(scan_outcome_text(ScanOutcome::nothing_found)) + " END";
}

}  // namespace ft
