/*
 * Builds the SQL that reads, counts and deletes rows of the result tables, with filter and order
 * worked out in the server. A page takes two steps: ids_in_view gives the ordered ids of the whole
 * view, and rows_with_ids then fetches the cells for a chosen part of them. The id queries and the
 * count share one WHERE clause and one parameter list, whose numbering must stay in step. The
 * schema's SQL functions must exist before a view is filtered or sorted by a column.
 */
#include "store/postgres_record_pages.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <unordered_map>

#include "core/ascii.h"
#include "store/postgres_functions.h"
#include "store/row_outcome.h"
#include "store/stored_table_name.h"
#include "store/view_columns.h"

namespace ft {

namespace {

using pg::Parameter;

std::string outcome_sql(StoredTable table) {
  return table == StoredTable::website_scans ? scan_outcome_sql() : listing_outcome_sql(table);
}

// Column names reach SQL only from the table's fixed list of columns, never as given.
std::string column_sql(StoredTable table, std::string_view name) {
  // The outcome is computed from other columns, so it is answered before the check against the
  // stored ones.
  if (name == OUTCOME_FIELD) return outcome_sql(table);
  if (!is_stored_column(table, name)) {
    throw std::invalid_argument("the table " + std::string(stored_table_name(table)) + " has no column " +
                                std::string(name));
  }
  // A NULL cell reads as empty text, so it filters and sorts just like an empty one.
  return "coalesce(" + std::string(name) + ", '')";
}

bool is_ascii(std::string_view text) {
  // char may be signed, and then a byte such as 0xC3 would be negative and pass for ASCII without
  // the cast.
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The filter's text as $3: ASCII text lowered here and compared with A to Z folded, other text
// case-folded on both sides, as CellFilter matches.
std::string filter_parameter(const RowView& view) {
  return is_ascii(view.filter) ? ascii_lower(view.filter) : view.filter;
}

// The rows in view: $1 is the lowest id excluded, $2 the highest included, $3 the filter.
std::string where_sql(const RowView& view) {
  // $3 appears only when there is a filter, and view_parameters adds its third value on the same
  // condition; a mismatch would make the statement fail. A row matches when one of the view's
  // columns contains the text. strpos compares literally, so % and _ in a filter are ordinary
  // characters.
  std::string sql = " FROM " + std::string(stored_table_name(view.table)) + " WHERE id > $1 AND id <= $2";
  if (view.filter.empty()) return sql;
  const bool ascii = is_ascii(view.filter);
  const std::string fold = ascii ? POSTGRES_ASCII_LOWER : POSTGRES_CASE_FOLD;
  const std::string needle = ascii ? "$3::text" : fold + "($3::text)";
  sql += " AND (";
  for (const auto& column : view.columns) {
    if (&column != &view.columns.front()) sql += " OR ";
    sql += "strpos(" + fold + "(" + column_sql(view.table, column) + "), " + needle + ") > 0";
  }
  return sql + ")";
}

std::vector<Parameter> view_parameters(const RowView& view, std::int64_t after, std::int64_t through) {
  std::vector<Parameter> parameters{after, through};
  if (!view.filter.empty()) parameters.emplace_back(filter_parameter(view));
  return parameters;
}

// Numbers first by value, then texts in code point order with A-Z read as a-z; equal cells in
// the order the rows arrived, in either direction.
std::string order_sql(const RowView& view) {
  if (view.sort_column < 0) return " ORDER BY id";
  if (static_cast<std::size_t>(view.sort_column) >= view.columns.size()) {
    throw std::invalid_argument("the sorted column is not one of the view's columns");
  }
  const std::string cell = column_sql(view.table, view.columns[static_cast<std::size_t>(view.sort_column)]);
  const std::string number = std::string(POSTGRES_SORT_NUMBER) + "(" + cell + ")";
  const char* direction = view.descending ? " DESC" : "";
  // The direction applies to each key except id, so descending order also puts texts before
  // numbers. Cells 10, 9, b, A sort as 9, 10, A, b, and descending as b, A, 10, 9. Cells 1 and 1.0
  // have equal values and fall back to id. An empty cell is no number and comes first among the
  // texts when ascending.
  return std::string(" ORDER BY ") + number + " IS NULL" + direction + ", " + number + direction + ", CASE WHEN " +
         number + " IS NULL THEN " + POSTGRES_ASCII_LOWER + "(" + cell + ") END COLLATE \"C\"" + direction + ", id";
}

std::vector<std::int64_t> first_column_numbers(const pg::Result& result) {
  std::vector<std::int64_t> numbers;
  numbers.reserve(static_cast<std::size_t>(result.rows()));
  for (int row = 0; row < result.rows(); ++row) numbers.push_back(result.int64(row, 0));
  return numbers;
}

// Ids as one array parameter: '{1,2,3}'.
std::string id_array(std::span<const std::int64_t> ids) {
  std::string text = "{";
  for (const auto id : ids) {
    // A size above 1 means an id already follows the brace. No ids give "{}", which matches no
    // row.
    if (text.size() > 1) text += ',';
    text += std::to_string(id);
  }
  return text + "}";
}

}  // namespace

PostgresRecordPages::PostgresRecordPages(std::shared_ptr<pg::ConnectionPool> pool) : pool_(std::move(pool)) {}

std::vector<std::int64_t> PostgresRecordPages::ids_in_view(const RowView& view) const {
  const std::string sql = "SELECT id" + where_sql(view) + order_sql(view);
  auto connection = pool_->acquire();
  return first_column_numbers(connection->exec(sql, view_parameters(view, view.after_id, INT64_MAX)));
}

// Ignores the view's sort order and returns ids ascending. The larger bound wins, so with after 40
// and after_id 100 only ids above 100 come back and rows the view excludes stay out.
std::vector<std::int64_t> PostgresRecordPages::ids_in_view_after(const RowView& view, std::int64_t after) const {
  const std::string sql = "SELECT id" + where_sql(view) + " ORDER BY id";
  auto connection = pool_->acquire();
  return first_column_numbers(connection->exec(sql, view_parameters(view, std::max(after, view.after_id), INT64_MAX)));
}

std::size_t PostgresRecordPages::count_in_view_through(const RowView& view, std::int64_t through) const {
  const std::string sql = "SELECT count(*)" + where_sql(view);
  auto connection = pool_->acquire();
  return static_cast<std::size_t>(connection->exec(sql, view_parameters(view, view.after_id, through)).int64(0, 0));
}

// Looks rows up by id alone, without applying the view's filter or lower bound again; the view
// supplies just the table and the columns.
std::vector<StoredRow> PostgresRecordPages::rows_with_ids(const RowView& view,
                                                          std::span<const std::int64_t> ids) const {
  std::string cells_sql;
  for (const auto& column : view.columns) cells_sql += ", " + column_sql(view.table, column);
  auto connection = pool_->acquire();
  const pg::Result result = connection->exec(
      "SELECT id" + cells_sql + " FROM " + stored_table_name(view.table) + " WHERE id = ANY($1)", {id_array(ids)});
  std::unordered_map<std::int64_t, StoredRow> found;
  for (int line = 0; line < result.rows(); ++line) {
    StoredRow row{result.int64(line, 0), {}};
    row.cells.reserve(view.columns.size());
    // Result column 0 is the id, so the view's column 0 is found at 1.
    for (int column = 1; column <= static_cast<int>(view.columns.size()); ++column) {
      row.cells.emplace_back(result.text(line, column));
    }
    found.emplace(row.id, std::move(row));
  }
  std::vector<StoredRow> rows;
  rows.reserve(found.size());
  // The server returns rows in no set order, so the order of ids is restored here. An id whose row
  // is gone is skipped, and the result may be shorter than ids.
  for (const auto id : ids) {
    if (auto row = found.find(id); row != found.end()) rows.push_back(std::move(row->second));
  }
  return rows;
}

std::vector<std::pair<std::string, std::size_t>> PostgresRecordPages::outcome_counts(const RowView& view,
                                                                                     std::int64_t after,
                                                                                     std::int64_t through) const {
  auto connection = pool_->acquire();
  // Counts the whole id range whatever the view's filter. GROUP BY 1 groups by the outcome
  // expression, and the groups come in no set order.
  const pg::Result result =
      connection->exec("SELECT " + outcome_sql(view.table) + ", count(*) FROM " + stored_table_name(view.table) +
                           " WHERE id > $1 AND id <= $2 GROUP BY 1",
                       {std::max(after, view.after_id), through});
  std::vector<std::pair<std::string, std::size_t>> counts;
  for (int row = 0; row < result.rows(); ++row) {
    counts.emplace_back(result.text(row, 0), static_cast<std::size_t>(result.int64(row, 1)));
  }
  return counts;
}

std::int64_t PostgresRecordPages::latest_id(StoredTable table) const {
  auto connection = pool_->acquire();
  return connection->exec(std::string("SELECT coalesce(max(id), 0) FROM ") + stored_table_name(table)).int64(0, 0);
}

// Returns how many rows were really deleted; ids already gone add nothing.
std::size_t PostgresRecordPages::delete_rows(StoredTable table, std::span<const std::int64_t> ids) const {
  auto connection = pool_->acquire();
  return static_cast<std::size_t>(
      connection->exec(std::string("DELETE FROM ") + stored_table_name(table) + " WHERE id = ANY($1)", {id_array(ids)})
          .affected_rows());
}

}  // namespace ft
