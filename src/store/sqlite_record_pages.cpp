#include "store/sqlite_record_pages.h"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

#include "core/records.h"
#include "core/utf8.h"
#include "store/cell_match.h"
#include "store/sqlite_connection.h"

namespace ft {

namespace {

using sqlite::Connection;
using sqlite::Statement;
using sqlite::Transaction;

// Ids travel as bound parameters, this many to a statement.
constexpr std::size_t IDS_PER_STATEMENT = 500;

const char* table_name(StoredTable table) {
  switch (table) {
    case StoredTable::leads:
      return "leads";
    case StoredTable::website_scans:
      return "website_scans";
    case StoredTable::directory_leads:
      return "directory_leads";
  }
  throw std::invalid_argument("unknown result table");
}

template <class T>
bool is_field_of(std::string_view name) {
  return std::any_of(RecordFields<T>::LIST.begin(), RecordFields<T>::LIST.end(),
                     [&](const auto& field) { return name == field.name; });
}

// Column names reach SQL only from this fixed list of each table's columns, never as given.
std::string column_sql(StoredTable table, std::string_view name) {
  bool known = false;
  switch (table) {
    case StoredTable::leads:
      known = is_field_of<Lead>(name) || name == "created_at" || name == "updated_at";
      break;
    case StoredTable::website_scans:
      known = is_field_of<ScanRow>(name) || name == "scanned_at";
      break;
    case StoredTable::directory_leads:
      known = is_field_of<DirectoryRow>(name) || name == "updated_at";
      break;
  }
  if (!known)
    throw std::invalid_argument("the table " + std::string(table_name(table)) + " has no column " + std::string(name));
  return "coalesce(" + std::string(name) + ", '')";
}

std::string_view value_text(sqlite3_value* value) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(value))) : std::string_view();
}

// ft_cell_filter(typed, cell...): 1 when any cell holds the typed text. The prepared filter is
// kept with the statement, so it is made once per query, not once per row.
void cell_filter_function(sqlite3_context* context, int count, sqlite3_value** values) {
  auto* filter = static_cast<CellFilter*>(sqlite3_get_auxdata(context, 0));
  if (!filter) {
    filter = new CellFilter(value_text(values[0]));
    sqlite3_set_auxdata(context, 0, filter, [](void* made) { delete static_cast<CellFilter*>(made); });
    filter = static_cast<CellFilter*>(sqlite3_get_auxdata(context, 0));
    if (!filter) {
      sqlite3_result_error_nomem(context);
      return;
    }
  }
  bool found = false;
  for (int cell = 1; cell < count && !found; ++cell) found = filter->matches(value_text(values[cell]));
  sqlite3_result_int(context, found ? 1 : 0);
}

// ft_sort_number(cell): the cell's value when it reads as a number, else NULL.
void sort_number_function(sqlite3_context* context, int, sqlite3_value** values) {
  if (const auto number = sort_number(value_text(values[0]))) {
    sqlite3_result_double(context, *number);
  } else {
    sqlite3_result_null(context);
  }
}

void add_view_functions(Connection& connection) {
  constexpr int FLAGS = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY;
  sqlite3* handle = connection.native_handle();
  if (sqlite3_create_function_v2(handle, "ft_cell_filter", -1, FLAGS, nullptr, cell_filter_function, nullptr, nullptr,
                                 nullptr) != SQLITE_OK ||
      sqlite3_create_function_v2(handle, "ft_sort_number", 1, FLAGS, nullptr, sort_number_function, nullptr, nullptr,
                                 nullptr) != SQLITE_OK) {
    connection.fail();
  }
}

// The rows in view: parameter 1 is the lowest id excluded, 2 the highest included, 3 the filter.
std::string where_sql(const RowView& view) {
  std::string sql = " FROM " + std::string(table_name(view.table)) + " WHERE id > ?1 AND id <= ?2";
  if (view.filter.empty()) return sql;
  sql += " AND ft_cell_filter(?3";
  for (const auto& column : view.columns) sql += ", " + column_sql(view.table, column);
  return sql + ")";
}

void bind_view(Statement& statement, const RowView& view, std::int64_t after, std::int64_t through) {
  statement.bind(1, after);
  statement.bind(2, through);
  if (!view.filter.empty()) statement.bind(3, view.filter);
}

// Numbers first by value, then texts in code point order with A-Z read as a-z; equal cells in
// the order the rows arrived, in either direction.
std::string order_sql(const RowView& view) {
  if (view.sort_column < 0) return " ORDER BY id";
  if (static_cast<std::size_t>(view.sort_column) >= view.columns.size()) {
    throw std::invalid_argument("the sorted column is not one of the view's columns");
  }
  const std::string cell = column_sql(view.table, view.columns[static_cast<std::size_t>(view.sort_column)]);
  const std::string number = "ft_sort_number(" + cell + ")";
  const char* direction = view.descending ? " DESC" : "";
  return std::string(" ORDER BY ") + number + " IS NULL" + direction + ", " + number + direction + ", CASE WHEN " +
         number + " IS NULL THEN lower(" + cell + ") END" + direction + ", id";
}

std::vector<std::int64_t> first_column_numbers(Connection& connection, const std::string& sql, const RowView& view,
                                               std::int64_t after, std::int64_t through) {
  Transaction transaction(connection, Transaction::Kind::read);
  Statement select = connection.prepare(sql);
  bind_view(select, view, after, through);
  std::vector<std::int64_t> numbers;
  while (select.step()) numbers.push_back(select.column_int64(0));
  transaction.commit();
  return numbers;
}

// Ids are unique and mostly dense, so marking each in a bitmap over their range orders them in
// linear time; ids spread far apart are sorted instead.
void put_in_order(std::vector<std::int64_t>& ids) {
  if (ids.empty()) return;
  const auto [lowest, highest] = std::minmax_element(ids.begin(), ids.end());
  const auto first = *lowest;
  const auto span = static_cast<std::uint64_t>(*highest - first) + 1;
  if (span / 64 > ids.size()) {
    std::sort(ids.begin(), ids.end());
    return;
  }
  std::vector<bool> present(span);
  for (const auto id : ids) present[static_cast<std::size_t>(id - first)] = true;
  std::size_t at = 0;
  for (std::size_t offset = 0; offset < span; ++offset) {
    if (present[offset]) ids[at++] = first + static_cast<std::int64_t>(offset);
  }
}

std::string id_placeholders(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += i == 0 ? "?" : ", ?";
  return text;
}

}  // namespace

SqliteRecordPages::SqliteRecordPages(std::filesystem::path db_path) : db_path_(std::move(db_path)) {}

std::vector<std::int64_t> SqliteRecordPages::ids_in_view(const RowView& view) const {
  Connection connection(db_path_);
  add_view_functions(connection);
  if (view.after_id == 0 && view.filter.empty() && view.sort_column < 0) {
    // Every id of the table, in the order rows arrived: read from the smallest index that holds
    // them, a tenth of the table's size, and put in order here.
    auto ids = first_column_numbers(
        connection, std::string("SELECT id FROM ") + table_name(view.table) + " WHERE +id > ?1 AND +id <= ?2", view, 0,
        INT64_MAX);
    put_in_order(ids);
    return ids;
  }
  return first_column_numbers(connection, "SELECT id" + where_sql(view) + order_sql(view), view, view.after_id,
                              INT64_MAX);
}

std::vector<std::int64_t> SqliteRecordPages::ids_in_view_after(const RowView& view, std::int64_t after) const {
  Connection connection(db_path_);
  add_view_functions(connection);
  return first_column_numbers(connection, "SELECT id" + where_sql(view) + " ORDER BY id", view,
                              std::max(after, view.after_id), INT64_MAX);
}

std::size_t SqliteRecordPages::count_in_view_through(const RowView& view, std::int64_t through) const {
  Connection connection(db_path_);
  add_view_functions(connection);
  const auto counted =
      first_column_numbers(connection, "SELECT count(*)" + where_sql(view), view, view.after_id, through);
  return counted.empty() ? 0 : static_cast<std::size_t>(counted.front());
}

std::vector<StoredRow> SqliteRecordPages::rows_with_ids(const RowView& view, std::span<const std::int64_t> ids) const {
  std::string cells_sql;
  for (const auto& column : view.columns) cells_sql += ", " + column_sql(view.table, column);
  std::unordered_map<std::int64_t, StoredRow> found;
  Connection connection(db_path_);
  Transaction transaction(connection, Transaction::Kind::read);
  for (std::size_t start = 0; start < ids.size(); start += IDS_PER_STATEMENT) {
    const auto chunk = ids.subspan(start, std::min(IDS_PER_STATEMENT, ids.size() - start));
    Statement select = connection.prepare("SELECT id" + cells_sql + " FROM " + table_name(view.table) +
                                          " WHERE id IN (" + id_placeholders(chunk.size()) + ")");
    for (std::size_t i = 0; i < chunk.size(); ++i) select.bind(static_cast<int>(i + 1), chunk[i]);
    while (select.step()) {
      StoredRow row{select.column_int64(0), {}};
      row.cells.reserve(view.columns.size());
      for (int column = 1; column <= static_cast<int>(view.columns.size()); ++column) {
        // Older or damaged stores may hold bytes that are not UTF-8; they read as U+FFFD.
        row.cells.push_back(repair_utf8(select.column_text(column), Utf8Repair::replace_each_broken_character));
      }
      found.emplace(row.id, std::move(row));
    }
  }
  transaction.commit();
  std::vector<StoredRow> rows;
  rows.reserve(found.size());
  for (const auto id : ids) {
    if (auto row = found.find(id); row != found.end()) rows.push_back(std::move(row->second));
  }
  return rows;
}

std::int64_t SqliteRecordPages::latest_id(StoredTable table) const {
  Connection connection(db_path_);
  Transaction transaction(connection, Transaction::Kind::read);
  Statement select = connection.prepare(std::string("SELECT coalesce(max(id), 0) FROM ") + table_name(table));
  const std::int64_t latest = select.step() ? select.column_int64(0) : 0;
  transaction.commit();
  return latest;
}

std::size_t SqliteRecordPages::delete_rows(StoredTable table, std::span<const std::int64_t> ids) const {
  Connection connection(db_path_);
  Transaction transaction(connection, Transaction::Kind::write);
  std::size_t deleted = 0;
  for (std::size_t start = 0; start < ids.size(); start += IDS_PER_STATEMENT) {
    const auto chunk = ids.subspan(start, std::min(IDS_PER_STATEMENT, ids.size() - start));
    Statement remove = connection.prepare(std::string("DELETE FROM ") + table_name(table) + " WHERE id IN (" +
                                          id_placeholders(chunk.size()) + ")");
    for (std::size_t i = 0; i < chunk.size(); ++i) remove.bind(static_cast<int>(i + 1), chunk[i]);
    remove.step();
    deleted += static_cast<std::size_t>(connection.changes());
  }
  transaction.commit();
  return deleted;
}

}  // namespace ft
