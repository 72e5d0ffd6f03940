/*
 * Wraps the SQLite C interface in objects that release their handles and turn error codes into
 * DatabaseError. A Connection prepares Statements; each is bound, stepped and then read, either as
 * a whole Record or column by column. A Transaction begins in its constructor and rolls back in
 * its destructor unless commit succeeded.
 */
#include "store/sqlite_connection.h"

#include <sqlite3.h>

#include "core/utf8.h"

namespace ft::sqlite {

namespace {
constexpr int BUSY_TIMEOUT_MS = 5000;
}  // namespace

Connection::Connection(const std::filesystem::path& path) {
  // NOMUTEX leaves out SQLite's own locking, so two threads must not use one connection at the
  // same time.
  int result = sqlite3_open_v2(path.c_str(), &handle_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                               nullptr);
  if (result != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the message and must be closed; it
    // is null when SQLite could not allocate it. The message is read first because closing frees
    // it.
    std::string message = handle_ ? sqlite3_errmsg(handle_) : sqlite3_errstr(result);
    const int code = handle_ ? sqlite3_extended_errcode(handle_) : result;
    sqlite3_close(handle_);
    handle_ = nullptr;
    throw DatabaseError("Cannot open the database " + path.string() + ": " + message, code);
  }
  sqlite3_extended_result_codes(handle_, 1);
  sqlite3_busy_timeout(handle_, BUSY_TIMEOUT_MS);
}

// close_v2 puts off the real close until the last statement is finalized, so a Statement may
// outlive this call.
Connection::~Connection() { sqlite3_close_v2(handle_); }

void Connection::execute(const char* sql) {
  if (sqlite3_exec(handle_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail();
}

Statement Connection::prepare(std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
    fail();
  }
  return Statement(*this, statement);
}

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(handle_); }

int Connection::changes() const { return sqlite3_changes(handle_); }

bool Connection::read_only() const { return sqlite3_db_readonly(handle_, "main") == 1; }

// The result is ignored, since this runs from a destructor, which must not throw.
void Connection::rollback() noexcept { sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr); }

void Connection::fail() const { throw DatabaseError(sqlite3_errmsg(handle_), sqlite3_extended_errcode(handle_)); }

Statement::~Statement() { sqlite3_finalize(handle_); }

// Indexes count from 1. SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go
// once this returns. A view with a null pointer binds NULL, not an empty text.
void Statement::bind(int index, std::string_view text) {
  if (sqlite3_bind_text(handle_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
    connection_.fail();
  }
}

void Statement::bind(int index, std::int64_t number) {
  if (sqlite3_bind_int64(handle_, index, number) != SQLITE_OK) connection_.fail();
}

bool Statement::step() {
  switch (sqlite3_step(handle_)) {
    case SQLITE_ROW:
      return true;
    case SQLITE_DONE:
      return false;
    default:
      connection_.fail();
  }
}

Record Statement::row() {
  // Rows of one statement share their columns: copying a record that already holds them all
  // costs one allocation, where adding the fields one by one would regrow it several times.
  if (!row_prototype_) {
    Record prototype;
    for (int column = 0; column < sqlite3_column_count(handle_); ++column) {
      prototype.set(sqlite3_column_name(handle_, column), std::monostate{});
    }
    row_prototype_ = std::move(prototype);
  }
  Record record = *row_prototype_;
  const int columns = static_cast<int>(row_prototype_->fields().size());
  for (int column = 0; column < columns; ++column) {
    const auto index = static_cast<std::size_t>(column);
    switch (sqlite3_column_type(handle_, column)) {
      case SQLITE_NULL:
        // The prototype's empty value already stands for NULL.
        break;
      case SQLITE_INTEGER:
        record.set_at(index, static_cast<std::int64_t>(sqlite3_column_int64(handle_, column)));
        break;
      default: {
        // Reals and blobs also come here and are read as text. The text is fetched before its byte
        // count, because fetching may convert the value and change its length.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle_, column));
        // Older or damaged stores may hold bytes that are not UTF-8; they read as U+FFFD.
        const std::string_view bytes(text, static_cast<std::size_t>(sqlite3_column_bytes(handle_, column)));
        record.set_at(index, repair_utf8(bytes, Utf8Repair::replace_each_broken_character));
      }
    }
  }
  return record;
}

int Statement::column_count() const { return sqlite3_column_count(handle_); }

std::string_view Statement::column_name(int column) const { return sqlite3_column_name(handle_, column); }

// The view lasts only until the next step, a conversion of the column or the statement's end. NULL
// reads as empty.
std::string_view Statement::column_text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle_, column));
  if (!text) return {};
  return {text, static_cast<std::size_t>(sqlite3_column_bytes(handle_, column))};
}

std::int64_t Statement::column_int64(int column) const { return sqlite3_column_int64(handle_, column); }

Transaction::Transaction(Connection& connection, Kind kind) : connection_(connection) {
  // IMMEDIATE takes the write lock at once, so waiting for another writer happens here and not
  // midway through the work.
  connection_.execute(kind == Kind::write ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction() {
  if (open_) connection_.rollback();
}

void Transaction::commit() {
  connection_.execute("COMMIT");
  // Cleared only after COMMIT succeeds; if it throws, the destructor still rolls back.
  open_ = false;
}

}  // namespace ft::sqlite
