#include "store/sqlite_record_pages.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "core/ascii.h"
#include "core/records.h"
#include "core/utf8.h"
#include "store/cell_match.h"
#include "store/row_outcome.h"
#include "store/sqlite_connection.h"
#include "store/sqlite_filter_index.h"
#include "store/sqlite_result_tables.h"
#include "store/sqlite_sort_index.h"

namespace ft {

namespace {

using sqlite::Connection;
using sqlite::Statement;
using sqlite::Transaction;

// Ids travel as bound parameters, this many to a statement.
constexpr std::size_t IDS_PER_STATEMENT = 500;

template <class T>
bool is_field_of(std::string_view name) {
  return std::any_of(RecordFields<T>::LIST.begin(), RecordFields<T>::LIST.end(),
                     [&](const auto& field) { return name == field.name; });
}

// Column names reach SQL only from this fixed list of each table's columns, never as given.
std::string column_sql(StoredTable table, std::string_view name) {
  if (name == OUTCOME_FIELD) return outcome_sql(table);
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
    throw std::invalid_argument("the table " + std::string(stored_table_name(table)) + " has no column " +
                                std::string(name));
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

// ft_sort_key(cell): bytes that order cells as the sort does: numbers first by value, then
// texts in code point order with A-Z read as a-z. One key a row lets the store sort by plain
// comparison of bytes.
void sort_key_function(sqlite3_context* context, int, sqlite3_value** values) {
  const std::string_view cell = value_text(values[0]);
  std::string key;
  if (const auto number = sort_number(cell)) {
    // The bits of a double in big-endian order, the sign flipped and negatives inverted, compare
    // as the numbers do; 0 stands for -0 as well.
    auto bits = std::bit_cast<std::uint64_t>(*number == 0 ? 0.0 : *number);
    bits = (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
    key.push_back('\0');
    for (int shift = 56; shift >= 0; shift -= 8) key.push_back(static_cast<char>((bits >> shift) & 0xff));
  } else {
    key.reserve(cell.size() + 1);
    key.push_back('\1');
    for (const char c : cell) key.push_back(ascii_lower(c));
  }
  sqlite3_result_blob64(context, key.data(), key.size(), SQLITE_TRANSIENT);
}

void add_view_functions(Connection& connection) {
  constexpr int FLAGS = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY;
  sqlite3* handle = connection.native_handle();
  if (sqlite3_create_function_v2(handle, "ft_cell_filter", -1, FLAGS, nullptr, cell_filter_function, nullptr, nullptr,
                                 nullptr) != SQLITE_OK ||
      sqlite3_create_function_v2(handle, "ft_sort_key", 1, FLAGS, nullptr, sort_key_function, nullptr, nullptr,
                                 nullptr) != SQLITE_OK) {
    connection.fail();
  }
}

// The rows in view: parameter 1 is the lowest id excluded, 2 the highest included, 3 the filter
// (the index's MATCH expression when an index answers it).
std::string where_sql(const RowView& view, const std::optional<IndexedFilter>& index = std::nullopt) {
  std::string sql = " FROM " + std::string(stored_table_name(view.table)) + " WHERE id > ?1 AND id <= ?2";
  if (view.filter.empty()) return sql;
  if (index)
    return sql + " AND id IN (SELECT rowid FROM " + index->index_table + " WHERE " + index->index_table + " MATCH ?3)";
  sql += " AND ft_cell_filter(?3";
  for (const auto& column : view.columns) sql += ", " + column_sql(view.table, column);
  return sql + ")";
}

void bind_view(Statement& statement, const RowView& view, std::int64_t after, std::int64_t through,
               const std::optional<IndexedFilter>& index = std::nullopt) {
  statement.bind(1, after);
  statement.bind(2, through);
  if (!view.filter.empty()) statement.bind(3, index ? std::string_view(index->match) : std::string_view(view.filter));
}

// Numbers first by value, then texts in code point order with A-Z read as a-z; equal cells in
// the order the rows arrived, in either direction.
std::string order_sql(const RowView& view) {
  if (view.sort_column < 0) return " ORDER BY id";
  if (static_cast<std::size_t>(view.sort_column) >= view.columns.size()) {
    throw std::invalid_argument("the sorted column is not one of the view's columns");
  }
  const std::string cell = column_sql(view.table, view.columns[static_cast<std::size_t>(view.sort_column)]);
  return " ORDER BY ft_sort_key(" + cell + ")" + (view.descending ? " DESC" : "") + ", id";
}

// With a limit, the statement reads at most that many rows: its LIMIT is parameter 4.
std::vector<std::int64_t> first_column_numbers(Connection& connection, const std::string& sql, const RowView& view,
                                               std::int64_t after, std::int64_t through,
                                               const std::optional<IndexedFilter>& index = std::nullopt,
                                               std::optional<std::size_t> limit = std::nullopt) {
  Transaction transaction(connection, Transaction::Kind::read);
  Statement select = connection.prepare(sql);
  bind_view(select, view, after, through, index);
  if (limit) select.bind(4, static_cast<std::int64_t>(std::min<std::size_t>(*limit, INT64_MAX)));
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

// The index answers a filter once it holds every row; a read happening meanwhile reads all rows.
std::optional<IndexedFilter> usable_filter_index(Connection& connection, const RowView& view) {
  auto index = view.filter.empty() ? std::nullopt : indexed_filter(view.table, view.columns, view.filter);
  if (index && !filter_index_complete(connection, view.table)) index.reset();
  return index;
}

// The rows the index names, in id order.
std::string index_rows_sql(const IndexedFilter& index) {
  return "SELECT rowid FROM " + index.index_table + " WHERE " + index.index_table +
         " MATCH ?3 AND rowid > ?1 AND rowid <= ?2 ORDER BY rowid";
}

}  // namespace

SqliteRecordPages::SqliteRecordPages(std::filesystem::path db_path)
    : db_path_(std::move(db_path)), index_builder_([path = db_path_](std::stop_token stop) {
        try {
          Connection connection(path);
          if (connection.read_only()) return;
          // A window that closes ends the statement under way, which may be a long index
          // build, instead of waiting for it; what it did is rolled back and done next time.
          sqlite3_progress_handler(
              connection.native_handle(), 10000,
              [](void* token) { return static_cast<std::stop_token*>(token)->stop_requested() ? 1 : 0; }, &stop);
          build_sort_indexes(connection, stop);
          build_filter_indexes(connection, stop);
        } catch (const DatabaseError&) {
          // Filters read every row, as they do while the index is built; the next start tries again.
        }
      }) {}

void SqliteRecordPages::wait_for_filter_index() const {
  const std::lock_guard lock(index_builder_mutex_);
  if (index_builder_.joinable()) index_builder_.join();
}

std::vector<std::int64_t> SqliteRecordPages::ids_in_view(const RowView& view) const {
  Connection connection(db_path_);
  add_view_functions(connection);
  if (view.after_id == 0 && view.filter.empty() && view.sort_column < 0) {
    // Every id of the table, in the order rows arrived: read from the smallest index that holds
    // them, a tenth of the table's size, and put in order here.
    auto ids = first_column_numbers(
        connection, std::string("SELECT id FROM ") + stored_table_name(view.table) + " WHERE +id > ?1 AND +id <= ?2",
        view, 0, INT64_MAX);
    put_in_order(ids);
    return ids;
  }
  const auto index = usable_filter_index(connection, view);
  if (index) {
    // The rows the index names are all the answer.
    auto kept = first_column_numbers(connection, index_rows_sql(*index), view, view.after_id, INT64_MAX, index);
    if (view.sort_column < 0) return kept;
    if (auto sorted = ids_sorted_by_index(connection, view, &kept)) return std::move(*sorted);
  } else if (auto sorted = ids_sorted_by_index(connection, view)) {
    return std::move(*sorted);
  }
  return first_column_numbers(connection, "SELECT id" + where_sql(view, index) + order_sql(view), view, view.after_id,
                              INT64_MAX, index);
}

std::vector<std::int64_t> SqliteRecordPages::first_ids_in_view(const RowView& view, std::size_t limit) const {
  if (view.sort_column >= 0) return RecordPages::first_ids_in_view(view, limit);
  Connection connection(db_path_);
  add_view_functions(connection);
  // In id order the read ends with the last row wanted: at once for a filter most rows pass.
  const auto index = usable_filter_index(connection, view);
  const std::string sql = index ? index_rows_sql(*index) : "SELECT id" + where_sql(view) + " ORDER BY id";
  return first_column_numbers(connection, sql + " LIMIT ?4", view, view.after_id, INT64_MAX, index, limit);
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
  add_view_functions(connection);
  Transaction transaction(connection, Transaction::Kind::read);
  for (std::size_t start = 0; start < ids.size(); start += IDS_PER_STATEMENT) {
    const auto chunk = ids.subspan(start, std::min(IDS_PER_STATEMENT, ids.size() - start));
    Statement select = connection.prepare("SELECT id" + cells_sql + " FROM " + stored_table_name(view.table) +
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

std::vector<std::pair<std::string, std::size_t>> SqliteRecordPages::outcome_counts(const RowView& view,
                                                                                   std::int64_t after,
                                                                                   std::int64_t through) const {
  Connection connection(db_path_);
  add_view_functions(connection);
  Transaction transaction(connection, Transaction::Kind::read);
  Statement select = connection.prepare("SELECT " + outcome_sql(view.table) + ", count(*) FROM " +
                                        stored_table_name(view.table) + " WHERE id > ?1 AND id <= ?2 GROUP BY 1");
  select.bind(1, std::max(after, view.after_id));
  select.bind(2, through);
  std::vector<std::pair<std::string, std::size_t>> counts;
  while (select.step()) counts.emplace_back(select.column_text(0), static_cast<std::size_t>(select.column_int64(1)));
  transaction.commit();
  return counts;
}

std::int64_t SqliteRecordPages::latest_id(StoredTable table) const {
  Connection connection(db_path_);
  Transaction transaction(connection, Transaction::Kind::read);
  Statement select = connection.prepare(std::string("SELECT coalesce(max(id), 0) FROM ") + stored_table_name(table));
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
    Statement remove = connection.prepare(std::string("DELETE FROM ") + stored_table_name(table) + " WHERE id IN (" +
                                          id_placeholders(chunk.size()) + ")");
    for (std::size_t i = 0; i < chunk.size(); ++i) remove.bind(static_cast<int>(i + 1), chunk[i]);
    remove.step();
    deleted += static_cast<std::size_t>(connection.changes());
  }
  transaction.commit();
  return deleted;
}

}  // namespace ft
