#pragma once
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

}  // namespace ft
