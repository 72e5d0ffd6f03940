#include "store/sqlite_filter_index.h"

#include <algorithm>
#include <span>

#include "store/row_outcome.h"
#include "store/sqlite_result_tables.h"

namespace ft {

namespace {

using sqlite::Connection;
using sqlite::Statement;
using sqlite::Transaction;

// Raised whenever what the index holds changes, so that a store indexed by an earlier version
// is indexed again.
constexpr std::int64_t INDEX_VERSION = 1;
// Rows added to the index in one transaction, so that a job saving rows meanwhile waits a
// moment at most.
constexpr std::int64_t ROWS_PER_CHUNK = 2000;

std::string index_table(StoredTable table) { return std::string(stored_table_name(table)) + "_filter"; }

bool is_indexed(StoredTable table, std::string_view column) {
  const auto fields = shown_fields(table);
  return column == OUTCOME_FIELD || std::find(fields.begin(), fields.end(), column) != fields.end();
}

// FTS5 folds two letters outside ASCII into ASCII ones (the Kelvin sign into k, the long s into
// s) where the cell filter does not; the index holds them as U+FFFD, which matches no ASCII text.
std::string indexed_cell(std::string_view row, std::string_view field) {
  return "replace(replace(coalesce(" + std::string(row) + "." + std::string(field) +
         ", ''), char(8490), char(65533)), char(383), char(65533))";
}

std::string column_list(StoredTable table) {
  std::string sql(OUTCOME_FIELD);
  for (const auto field : shown_fields(table)) sql.append(", ").append(field);
  return sql;
}

std::string indexed_values(StoredTable table, std::string_view row) {
  std::string sql = outcome_sql(table, row);
  for (const auto field : shown_fields(table)) sql += ", " + indexed_cell(row, field);
  return sql;
}

// True for a row the index holds: the rows stored since it was made and those added since.
std::string holds_row(StoredTable table, std::string_view row) {
  return std::string("(SELECT ") + std::string(row) + ".id > backfill_end OR " + std::string(row) +
         ".id <= backfilled_through FROM filter_index_progress WHERE table_name = '" + stored_table_name(table) + "')";
}

std::string add_row_sql(StoredTable table, std::string_view row) {
  return "INSERT INTO " + index_table(table) + " (rowid, " + column_list(table) + ") VALUES (" + std::string(row) +
         ".id, " + indexed_values(table, row) + ");";
}

// An index that keeps no text must be told a row's old cells to remove it.
std::string remove_row_sql(StoredTable table, std::string_view row) {
  const std::string index = index_table(table);
  return "INSERT INTO " + index + " (" + index + ", rowid, " + column_list(table) + ") VALUES ('delete', " +
         std::string(row) + ".id, " + indexed_values(table, row) + ");";
}

std::vector<std::string> trigger_statements(StoredTable table) {
  const std::string index = index_table(table);
  const std::string name = stored_table_name(table);
  std::vector<std::string> statements{
      "CREATE TRIGGER " + index + "_insert AFTER INSERT ON " + name + " WHEN " + holds_row(table, "new") + " BEGIN " +
          add_row_sql(table, "new") + " END",
      "CREATE TRIGGER " + index + "_delete AFTER DELETE ON " + name + " WHEN " + holds_row(table, "old") + " BEGIN " +
          remove_row_sql(table, "old") + " END",
      "CREATE TRIGGER " + index + "_update AFTER UPDATE ON " + name + " WHEN " + holds_row(table, "old") + " BEGIN " +
          remove_row_sql(table, "old") + " " + add_row_sql(table, "new") + " END",
  };
  if (table == StoredTable::website_scans) {
    // A website scanned again is saved with INSERT OR REPLACE, whose removal of the earlier row
    // fires no delete trigger: its cells leave the index before the new row goes in.
    statements.push_back("CREATE TRIGGER " + index + "_replace BEFORE INSERT ON " + name + " BEGIN INSERT INTO " +
                         index + " (" + index + ", rowid, " + column_list(table) + ") SELECT 'delete', replaced.id, " +
                         indexed_values(table, "replaced") + " FROM " + name +
                         " AS replaced WHERE replaced.website = new.website AND " + holds_row(table, "replaced") +
                         "; END");
  }
  return statements;
}

void execute(Connection& connection, const std::string& sql) { connection.execute(sql.c_str()); }

// Makes the table's index and its triggers unless the store has them at this version; the rows
// stored until now are left for add_stored_rows.
void set_up(Connection& connection, StoredTable table) {
  Transaction transaction(connection, Transaction::Kind::write);
  execute(connection,
          "CREATE TABLE IF NOT EXISTS filter_index_progress (table_name TEXT PRIMARY KEY, version INTEGER NOT NULL, "
          "backfill_end INTEGER NOT NULL, backfilled_through INTEGER NOT NULL)");
  Statement version = connection.prepare("SELECT version FROM filter_index_progress WHERE table_name = ?");
  version.bind(1, stored_table_name(table));
  if (version.step() && version.column_int64(0) == INDEX_VERSION) {
    transaction.commit();
    return;
  }
  const std::string index = index_table(table);
  for (const char* trigger : {"_insert", "_delete", "_update", "_replace"}) {
    execute(connection, "DROP TRIGGER IF EXISTS " + index + trigger);
  }
  execute(connection, "DROP TABLE IF EXISTS " + index);
  execute(connection, "CREATE VIRTUAL TABLE " + index + " USING fts5(" + column_list(table) +
                          ", content='', tokenize='trigram', detail=full)");
  Statement progress = connection.prepare(
      std::string("INSERT OR REPLACE INTO filter_index_progress VALUES (?, ?, (SELECT coalesce(max(id), 0) FROM ") +
      stored_table_name(table) + "), 0)");
  progress.bind(1, stored_table_name(table));
  progress.bind(2, INDEX_VERSION);
  progress.step();
  for (const auto& trigger : trigger_statements(table)) execute(connection, trigger);
  transaction.commit();
}

// Adds the next chunk of the rows stored before the index was made; false when none are left.
bool add_stored_rows(Connection& connection, StoredTable table) {
  Transaction transaction(connection, Transaction::Kind::write);
  Statement progress =
      connection.prepare("SELECT backfill_end, backfilled_through FROM filter_index_progress WHERE table_name = ?");
  progress.bind(1, stored_table_name(table));
  const bool left = progress.step() && progress.column_int64(1) < progress.column_int64(0);
  if (!left) {
    transaction.commit();
    return false;
  }
  const std::int64_t end = progress.column_int64(0);
  const std::int64_t through = progress.column_int64(1);
  // Ids may lie far apart: the chunk ends at its last row, or at the end when none are left.
  Statement chunk_end = connection.prepare(std::string("SELECT max(id) FROM (SELECT id FROM ") +
                                           stored_table_name(table) + " WHERE id > ? AND id <= ? ORDER BY id LIMIT ?)");
  chunk_end.bind(1, through);
  chunk_end.bind(2, end);
  chunk_end.bind(3, ROWS_PER_CHUNK);
  const std::int64_t last = chunk_end.step() ? chunk_end.column_int64(0) : 0;
  const std::int64_t next = last > through ? last : end;
  Statement add = connection.prepare("INSERT INTO " + index_table(table) + " (rowid, " + column_list(table) +
                                     ") SELECT id, " + indexed_values(table, stored_table_name(table)) + " FROM " +
                                     stored_table_name(table) + " WHERE id > ? AND id <= ?");
  add.bind(1, through);
  add.bind(2, next);
  add.step();
  Statement advance =
      connection.prepare("UPDATE filter_index_progress SET backfilled_through = ? WHERE table_name = ?");
  advance.bind(1, next);
  advance.bind(2, stored_table_name(table));
  advance.step();
  transaction.commit();
  return true;
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c != '\0' && static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::optional<IndexedFilter> indexed_filter(StoredTable table, const std::vector<std::string>& columns,
                                            std::string_view typed) {
  // A trigram index finds no text shorter than a trigram.
  if (typed.size() < 3 || !is_ascii(typed) || columns.empty()) return std::nullopt;
  std::string match = "{";
  for (const auto& column : columns) {
    if (!is_indexed(table, column)) return std::nullopt;
    if (&column != &columns.front()) match.push_back(' ');
    match.append(column);
  }
  match.append("} : ");
  // A view of every indexed column, as the window's are, needs no column filter, which costs
  // time on texts in most rows.
  std::vector<std::string> distinct(columns);
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  if (distinct.size() == shown_fields(table).size() + 1) match.clear();
  match.push_back('"');
  for (const char c : typed) {
    if (c == '"') match.push_back('"');
    match.push_back(c);
  }
  match.push_back('"');
  return IndexedFilter{index_table(table), std::move(match)};
}

bool filter_index_complete(Connection& connection, StoredTable table) {
  Statement exists =
      connection.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'filter_index_progress'");
  if (!exists.step()) return false;
  Statement progress = connection.prepare(
      "SELECT version = ? AND backfilled_through >= backfill_end FROM filter_index_progress WHERE table_name = ?");
  progress.bind(1, INDEX_VERSION);
  progress.bind(2, stored_table_name(table));
  return progress.step() && progress.column_int64(0) == 1;
}

void build_filter_indexes(Connection& connection, std::stop_token stop) {
  for (const StoredTable table : STORED_TABLES) set_up(connection, table);
  for (const StoredTable table : STORED_TABLES) {
    while (!stop.stop_requested() && add_stored_rows(connection, table)) {
    }
  }
}

}  // namespace ft
