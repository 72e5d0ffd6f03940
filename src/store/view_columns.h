#pragma once
// The columns a result table may show, and the outcome column's meaning as SQL that any store
// runs: column names reach a statement only through this fixed list, never as given.
#include <string>
#include <string_view>

#include "store/database.h"

namespace ft {

// True for a stored column of the table: its record's fields and its timestamps.
bool is_stored_column(StoredTable table, std::string_view name);

// The outcome of a lead or directory row: "enriched" when the website scanner added a contact to
// what its listing showed, else "saved". Empty for the scan table, whose outcome needs its status
// read.
std::string listing_outcome_sql(StoredTable table);

// The outcome of a scan row from its status, email and phone, as scan_outcome_text(scan_outcome())
// reads them, in plain SQL.
std::string scan_outcome_sql();

}  // namespace ft
