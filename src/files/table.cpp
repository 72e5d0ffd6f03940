/*
 * Lays records out as a grid in two passes, the first to settle the columns and the second to fill
 * the rows, and hands a table's rows out one by one.
 */
#include "files/table.h"

#include <unordered_map>

namespace ft {

Table table_from_records(const std::vector<Record>& records) {
  Table table;
  std::unordered_map<std::string, std::size_t> column_index;
  for (const auto& record : records) {
    for (const auto& field : record.fields()) {
      // emplace leaves a known name alone, so a name keeps the index of its first appearance.
      if (column_index.emplace(field.name, table.columns.size()).second) table.columns.push_back(field.name);
    }
  }
  table.rows.reserve(records.size());
  for (const auto& record : records) {
    std::vector<Value> row(table.columns.size());
    for (const auto& field : record.fields()) row[column_index.at(field.name)] = field.value;
    table.rows.push_back(std::move(row));
  }
  return table;
}

NextRow rows_of(const Table& table) {
  // The table is held by reference and must outlive the returned function.
  return [&table, at = std::size_t(0)](std::vector<Value>& row) mutable {
    if (at == table.rows.size()) return false;
    row = table.rows[at++];
    return true;
  };
}

}  // namespace ft
