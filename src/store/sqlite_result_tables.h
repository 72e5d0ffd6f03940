#pragma once
// SQL shared by what reads and what indexes the result tables: the fields they show and the outcome
// each row shows, written in plain SQL so that triggers can compute it in any program that
// writes to the store.
#include <span>
#include <string>
#include <string_view>

#include "store/database.h"
#include "store/stored_table_name.h"

namespace ft {

// The stored fields the window's result tables show, the outcome aside: what the store indexes
// for their filter and sort.
std::span<const std::string_view> shown_fields(StoredTable table);

// The outcome of the table's row as an SQL expression; `row` qualifies its columns ("new",
// "old"), empty for the row being read.
std::string outcome_sql(StoredTable table, std::string_view row = {});

}  // namespace ft
