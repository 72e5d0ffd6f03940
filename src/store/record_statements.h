#pragma once
// The statements that write result rows, built from the field tables of core/records.h so that
// both store back-ends write the same columns in the same order. Parameters follow the field
// table, then the timestamps the statement names.
#include <cstddef>
#include <string>

#include "core/records.h"

namespace ft {

// How a statement marks its parameters: SQLite's "?" or PostgreSQL's "$1", "$2", ...
enum class Placeholders { question_marks, numbered };

std::string placeholders(std::size_t count, Placeholders style);

template <class T>
std::string column_list() {
  std::string columns;
  for (const auto& field : RecordFields<T>::LIST) {
    if (!columns.empty()) columns += ", ";
    columns += field.name;
  }
  return columns;
}

// The lead's fields, created_at and updated_at. A lead that slipped past the duplicate test with a
// maps_url already stored is dropped, not an error.
std::string insert_lead_sql(Placeholders style);

// The listing's fields and updated_at. A listing already stored (same provider and source_id) is
// updated in place and keeps its id, and so its place in the newest-first order.
std::string upsert_directory_sql(Placeholders style);

// The scan's fields and scanned_at, for a statement that replaces the website's earlier row.
std::string scan_columns_and_placeholders(Placeholders style);

}  // namespace ft
