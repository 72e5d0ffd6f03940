#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/record.h"

namespace ft {

// Records laid out as a grid: every field name becomes a column in the order of its first
// appearance; a record that lacks a column leaves that cell without a value.
struct Table {
  std::vector<std::string> columns;
  std::vector<std::vector<Value>> rows;
};

Table table_from_records(const std::vector<Record>& records);

// Rows read one at a time, so that a table too large to hold is written as it is read: each call
// fills `row` with the next row's cells, one per column, and returns false after the last row.
using NextRow = std::function<bool(std::vector<Value>& row)>;

// The table's rows in order.
NextRow rows_of(const Table& table);

}  // namespace ft
