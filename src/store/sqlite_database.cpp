/*
 * Saves leads, website scans, directory leads and runs to the SQLite store and reads them back, as
 * whole records newest first or as a stream of texts oldest first. The constructor ensures the
 * schema, and the later calls rely on its tables. Saving a record binds its fields in their stored
 * order, then the time, and commits; a throw before the commit rolls the write back. After
 * construction the one member that changes is the shared pages object, which a mutex guards.
 */
#include "store/sqlite_database.h"

#include <sqlite3.h>
#include <system_error>

#include "core/utf8.h"
#include "store/duplicate_queries.h"
#include "store/item_leases_schema.h"
#include "store/record_statements.h"
#include "store/run_queue_schema.h"
#include "store/schema.h"
#include "store/sqlite_connection.h"
#include "store/timestamp.h"
#include "store/website_scan_write.h"

namespace ft {

namespace {

using sqlite::Connection;
using sqlite::Statement;
using sqlite::Transaction;

// Binds the record's fields in their stored order from parameter 1; returns the next free index.
template <class T>
int bind_fields(Statement& statement, const T& value) {
  int index = 1;
  // Position alone ties a value to its column, so the SQL must list its columns in the same order.
  // With 5 fields, parameters 1 to 5 are bound and 6 is returned.
  for (const auto& field : RecordFields<T>::LIST) statement.bind(index++, value.*field.member);
  return index;
}

// Built on the first call and kept for the process; C++ runs that initialisation once even when
// threads arrive together.
const std::string& insert_lead_sql() {
  static const std::string sql = ft::insert_lead_sql(Placeholders::question_marks);
  return sql;
}

const std::string& insert_scan_sql() {
  // REPLACE deletes the earlier row of the same website, so the new one gets a new, higher id.
  static const std::string sql =
      "INSERT OR REPLACE INTO website_scans " + scan_columns_and_placeholders(Placeholders::question_marks);
  return sql;
}

const std::string& upsert_directory_sql() {
  static const std::string sql = ft::upsert_directory_sql(Placeholders::question_marks);
  return sql;
}

// Steps once, as the first row already settles the answer. The parameters must come in the order
// of the placeholders in the SQL.
bool any_row(Connection& connection, const char* sql, std::initializer_list<std::string_view> parameters) {
  Statement statement = connection.prepare(sql);
  int index = 1;
  for (auto parameter : parameters) statement.bind(index++, parameter);
  return statement.step();
}

}  // namespace

// The parameter is moved from, so the queue and the leases are built from the member instead. That
// needs db_path_ to stay declared before them in the class, since members are initialised in
// declaration order.
SqliteDatabase::SqliteDatabase(std::filesystem::path db_path)
    : db_path_(std::move(db_path)), run_queue_(db_path_), item_leases_(db_path_) {
  const auto folder = db_path_.parent_path();
  // A bare file name has no parent path, and the file then goes into the current folder. A folder
  // that already exists is no error for create_directory.
  if (!folder.empty()) {
    std::error_code error;
    std::filesystem::create_directory(folder, error);
    if (error) {
      // No SQLite call has failed here, so the error carries SQLITE_OK as its code.
      throw DatabaseError("Cannot create the folder " + folder.string() + " for the database: " + error.message(),
                          SQLITE_OK);
    }
  }
  init_db();
}

// Tables, indexes, queue and lease statements share one transaction, so a failure among them
// leaves no half-made schema. The connection opens outside the try block, so a failure to open
// keeps its own message; later ones gain the file's path and keep their code.
void SqliteDatabase::init_db() {
  Connection connection(db_path_);
  try {
    if (connection.read_only()) {
      // A write-protected store opens for reading when its tables all exist, so these only check;
      // an older one stays readable without the indexes and the queue tables, and refuses saves anyway.
      for (const char* statement : CREATE_TABLE_STATEMENTS) connection.execute(statement);
      return;
    }
    // The write lock comes first: a store read inside the transaction and then written would fail
    // at once on another program's open write, where taking it first queues on the busy timeout.
    Transaction transaction(connection, Transaction::Kind::write);
    for (const char* statement : CREATE_TABLE_STATEMENTS) connection.execute(statement);
    for (const char* statement : CREATE_INDEX_STATEMENTS) connection.execute(statement);
    for (const char* statement : CREATE_RUN_QUEUE_STATEMENTS) connection.execute(statement);
    for (const char* statement : CREATE_ITEM_LEASE_STATEMENTS) connection.execute(statement);
    transaction.commit();
  } catch (const DatabaseError& error) {
    throw DatabaseError("The database " + db_path_.string() + " cannot be used: " + error.what(), error.sqlite_code());
  }
}

// Tries the keys in turn and stops at the first match, all within one read transaction. Empty
// fields are skipped, or two leads without a phone would count as the same; a lead with only a
// name and no address matches nothing.
bool SqliteDatabase::lead_exists(const Lead& lead) const {
  Connection connection(db_path_);
  Transaction transaction(connection, Transaction::Kind::read);
  namespace query = duplicate_queries;
  bool duplicate = (!lead.maps_url.empty() && any_row(connection, query::SAME_MAPS_URL, {lead.maps_url})) ||
                   (!lead.website.empty() && any_row(connection, query::SAME_WEBSITE, {lead.website})) ||
                   (!lead.phone.empty() && any_row(connection, query::SAME_PHONE, {lead.phone})) ||
                   (!lead.name.empty() && !lead.address.empty() &&
                    any_row(connection, query::SAME_NAME_AND_ADDRESS, {lead.name, lead.address}));
  transaction.commit();
  return duplicate;
}

bool SqliteDatabase::save_lead(const Lead& lead) const {
  if (lead_exists(lead)) return false;
  // Read once, so that both time columns of the new row hold the same value.
  const std::string now = utc_timestamp_now();
  Connection connection(db_path_);
  Transaction transaction(connection, Transaction::Kind::write);
  Statement insert = connection.prepare(insert_lead_sql());
  int index = bind_fields(insert, lead);
  insert.bind(index++, now);
  insert.bind(index, now);
  insert.step();
  // Reports what was written: an insert ignored for its maps_url stored nothing.
  const bool inserted = connection.changes() > 0;
  transaction.commit();
  return inserted;
}

// Opens no transaction of its own: the caller must commit, and can join the scan with other
// writes.
void insert_website_scan(Connection& connection, const ScanRow& row) {
  Statement insert = connection.prepare(insert_scan_sql());
  // The inner call binds the fields first, and the index it returns is where the time goes.
  insert.bind(bind_fields(insert, row), utc_timestamp_now());
  insert.step();
}

void SqliteDatabase::save_website_scan(const ScanRow& row) const {
  Connection connection(db_path_);
  Transaction transaction(connection, Transaction::Kind::write);
  insert_website_scan(connection, row);
  transaction.commit();
}

void SqliteDatabase::save_directory_lead(const DirectoryRow& row) const {
  const std::string now = utc_timestamp_now();
  Connection connection(db_path_);
  Transaction transaction(connection, Transaction::Kind::write);
  Statement upsert = connection.prepare(upsert_directory_sql());
  upsert.bind(bind_fields(upsert, row), now);
  upsert.step();
  transaction.commit();
}

// Holds the whole table in memory as records, unlike read_texts_oldest_first, which passes on one
// row at a time.
std::vector<Record> SqliteDatabase::read_table(const char* select_sql) const {
  Connection connection(db_path_);
  Transaction transaction(connection, Transaction::Kind::read);
  Statement select = connection.prepare(select_sql);
  std::vector<Record> rows;
  while (select.step()) rows.push_back(select.row());
  transaction.commit();
  return rows;
}

std::size_t SqliteDatabase::read_texts_oldest_first(
    StoredTable table, std::span<const std::string_view> columns,
    const std::function<void(std::span<const std::string_view>)>& row) const {
  // Indexed by the value of StoredTable, so the entries must keep the order of its enumerators.
  static constexpr const char* SELECT_OLDEST_FIRST[] = {
      "SELECT * FROM leads ORDER BY id",
      "SELECT * FROM website_scans ORDER BY id",
      "SELECT * FROM directory_leads ORDER BY id",
  };
  Connection connection(db_path_);
  Transaction transaction(connection, Transaction::Kind::read);
  Statement select = connection.prepare(SELECT_OLDEST_FIRST[static_cast<int>(table)]);
  // Where each named column sits in the table, looked up once; -1 for one it lacks.
  std::vector<int> places(columns.size(), -1);
  // For a table laid out as id, name, phone, a request for phone and name gives the places 2 and
  // 1.
  for (int place = 0; place < select.column_count(); ++place) {
    for (std::size_t column = 0; column < columns.size(); ++column) {
      if (columns[column] == select.column_name(place)) places[column] = place;
    }
  }
  std::vector<std::string_view> texts(columns.size());
  // One buffer per column, because the views handed to the callback must all stay valid until it
  // returns. Only text with broken UTF-8 is copied here.
  std::vector<std::string> repaired(columns.size());
  std::size_t count = 0;
  while (select.step()) {
    for (std::size_t column = 0; column < columns.size(); ++column) {
      texts[column] = places[column] < 0 ? std::string_view() : select.column_text(places[column]);
      if (!is_valid_utf8(texts[column])) {
        repaired[column] = repair_utf8(texts[column], Utf8Repair::replace_each_broken_character);
        texts[column] = repaired[column];
      }
    }
    // The views hold for this call only: the next step invalidates them. An exception from the
    // callback ends the read and reaches the caller.
    row(texts);
    ++count;
  }
  transaction.commit();
  return count;
}

std::vector<Record> SqliteDatabase::get_leads() const { return read_table("SELECT * FROM leads ORDER BY id DESC"); }

// A website scanned again comes first, since replacing its row gave it a new, higher id.
std::vector<Record> SqliteDatabase::get_scans() const {
  return read_table("SELECT * FROM website_scans ORDER BY id DESC");
}

std::vector<Record> SqliteDatabase::get_directory_leads() const {
  return read_table("SELECT * FROM directory_leads ORDER BY id DESC");
}

std::int64_t SqliteDatabase::create_run(const std::string& keyword, const std::string& location,
                                        std::int64_t max_results) const {
  Connection connection(db_path_);
  Transaction transaction(connection, Transaction::Kind::write);
  Statement insert = connection.prepare(
      "INSERT INTO runs (keyword, location, max_results, status, started_at) VALUES (?, ?, ?, 'running', ?)");
  insert.bind(1, keyword);
  insert.bind(2, location);
  insert.bind(3, max_results);
  insert.bind(4, utc_timestamp_now());
  insert.step();
  // Belongs to this connection alone, so inserts by other connections cannot change it.
  const std::int64_t run_id = connection.last_insert_rowid();
  transaction.commit();
  return run_id;
}

// Stores the status text as given; an id that matches no run changes nothing and raises no error.
void SqliteDatabase::finish_run(std::int64_t run_id, const std::string& status) const {
  Connection connection(db_path_);
  Transaction transaction(connection, Transaction::Kind::write);
  Statement update = connection.prepare("UPDATE runs SET status = ?, completed_at = ? WHERE id = ?");
  update.bind(1, status);
  update.bind(2, utc_timestamp_now());
  update.bind(3, run_id);
  update.step();
  transaction.commit();
}

// The lock makes concurrent first calls share one object. If making it throws, pages_ stays empty
// and the next call tries again.
std::shared_ptr<const RecordPages> SqliteDatabase::record_pages() const {
  const std::lock_guard lock(pages_mutex_);
  if (!pages_) pages_ = std::make_shared<SqliteRecordPages>(db_path_);
  return pages_;
}

const std::filesystem::path& SqliteDatabase::path() const { return db_path_; }

}  // namespace ft
