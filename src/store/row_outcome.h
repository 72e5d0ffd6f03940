#pragma once
// The short outcome a result table shows first in each row, read from the row's stored fields so
// that the store can sort, filter and count by it like any stored column. A scan row says what
// its scan found or that it failed; a lead or directory row says whether the website scanner
// added contacts to it ("enriched") or it holds only what its listing showed ("saved").
#include <span>
#include <string_view>

#include "core/record.h"
#include "core/scan_outcome.h"
#include "store/database.h"

namespace ft {

// The name a result table's column gives the outcome, as if it were a stored field.
inline constexpr std::string_view OUTCOME_FIELD = "outcome";

namespace outcome_text {
inline constexpr std::string_view FOUND_EMAIL = "found e-mail";
inline constexpr std::string_view PHONE_ONLY = "phone only";
inline constexpr std::string_view NOTHING_FOUND = "nothing found";
inline constexpr std::string_view FAILED = "failed";
inline constexpr std::string_view STOPPED = "stopped";
inline constexpr std::string_view ENRICHED = "enriched";
inline constexpr std::string_view SAVED = "saved";
inline constexpr std::string_view NOT_SAVED = "not saved";  // a row the store refused
}  // namespace outcome_text

// The outcomes a table's rows can have, in the order the counts above the table list them.
std::span<const std::string_view> table_outcomes(StoredTable table);

// Every kind of failure reads "failed": the kind is in the row's status.
std::string_view scan_outcome_text(ScanOutcome outcome);

// The fields of a lead or directory row that only the website scanner fills: a row with any of
// them is "enriched".
std::span<const std::string_view> enrichment_fields(StoredTable table);

// The outcome of a stored row as its job reported it, keyed by the stored fields' names: the
// same the store reads from the row.
std::string_view reported_outcome(StoredTable table, const Record& row);

}  // namespace ft
