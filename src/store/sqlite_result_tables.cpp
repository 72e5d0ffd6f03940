/*
 * Builds SQL text that turns a result row into its outcome word, and keeps the fixed list of shown
 * fields for each table. The outcome's form depends on the table: leads and directory leads share
 * one that looks at the enrichment fields alone, while website scans have one that reads the
 * status before the contact fields. Both read cells through coalesce, so NULL and empty text give
 * the same outcome. What comes back is an expression, not a statement, for the caller to place in
 * a query or trigger.
 */
#include "store/sqlite_result_tables.h"

#include <stdexcept>

#include "store/row_outcome.h"

namespace ft {

namespace {

using namespace outcome_text;

// Quotes inside the text are not doubled, so it must hold none; the callers here pass only the
// fixed outcome words.
std::string quoted(std::string_view text) {
  std::string literal(1, '\'');
  literal.append(text);
  literal.push_back('\'');
  return literal;
}

// Row "new" and field "email" give coalesce(new.email, ''); an empty row gives coalesce(email,
// '').
std::string cell(std::string_view row, std::string_view field) {
  std::string sql = "coalesce(";
  if (!row.empty()) sql.append(row).push_back('.');
  return sql.append(field).append(", '')");
}

std::string listing_outcome_sql(StoredTable table, std::string_view row) {
  std::string sql = "CASE WHEN ";
  for (const std::string_view field : enrichment_fields(table)) {
    // The first field is told by its text, which counts on the names being distinct.
    if (field != enrichment_fields(table).front()) sql += " OR ";
    sql += cell(row, field) + " <> ''";
  }
  return sql + " THEN " + quoted(ENRICHED) + " ELSE " + quoted(SAVED) + " END";
}

// The words scan_outcome_text gives each scan outcome: a stop or a failure of any kind by the
// status's first word, else what the scan found.
std::string scan_outcome_sql(std::string_view row) {
  // GLOB minds case and matches from the first character, so 'Failed: x' passes and 'failed' does
  // not. The first WHEN that holds wins: a stopped scan with an email still reads as stopped.
  const std::string status = cell(row, "status");
  return "CASE WHEN " + status + " GLOB 'Stopped*' THEN " + quoted(STOPPED) + " WHEN " + status +
         " GLOB 'Failed*' THEN " + quoted(FAILED) + " WHEN " + cell(row, "email") + " <> '' THEN " +
         quoted(FOUND_EMAIL) + " WHEN " + cell(row, "phone") + " <> '' THEN " + quoted(PHONE_ONLY) + " ELSE " +
         quoted(NOTHING_FOUND) + " END";
}

}  // namespace

std::span<const std::string_view> shown_fields(StoredTable table) {
  // Static storage keeps the returned span valid after the call.
  static constexpr std::string_view LEADS[] = {"name",     "category",     "address",      "phone",  "website",
                                               "email",    "contact_page", "social_links", "rating", "review_count",
                                               "maps_url", "keyword",      "location"};
  static constexpr std::string_view SCANS[] = {"website", "email", "phone", "contact_page", "social_links", "status"};
  static constexpr std::string_view DIRECTORY[] = {"name",         "provider",   "category", "address",
                                                   "phone",        "website",    "email",    "contact_page",
                                                   "social_links", "source_url", "status"};
  switch (table) {
    case StoredTable::leads:
      return LEADS;
    case StoredTable::website_scans:
      return SCANS;
    case StoredTable::directory_leads:
      return DIRECTORY;
  }
  throw std::invalid_argument("unknown result table");
}

std::string outcome_sql(StoredTable table, std::string_view row) {
  switch (table) {
    case StoredTable::leads:
    case StoredTable::directory_leads:
      return listing_outcome_sql(table, row);
    case StoredTable::website_scans:
      return scan_outcome_sql(row);
  }
  throw std::invalid_argument("unknown result table");
}

}  // namespace ft
