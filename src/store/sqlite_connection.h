#pragma once
// A thin RAII layer over the SQLite C API: a connection, its prepared statements and one
// transaction. Every failure becomes a DatabaseError carrying SQLite's message and extended code.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/record.h"
#include "store/database_error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace ft::sqlite {

class Statement;

class Connection {
 public:
  // Opens (creating when missing) the file for reading and writing; waits up to 5 s on a lock.
  explicit Connection(const std::filesystem::path& path);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void execute(const char* sql);
  Statement prepare(std::string_view sql);
  std::int64_t last_insert_rowid() const;
  int changes() const;
  // True when SQLite could open the file for reading only (a write-protected file).
  bool read_only() const;
  // Ends an open transaction without raising: used while another error is already on its way.
  void rollback() noexcept;
  [[noreturn]] void fail() const;
  // For what this layer does not wrap, such as SQL functions of one connection.
  sqlite3* native_handle() const { return handle_; }

 private:
  sqlite3* handle_ = nullptr;
};

class Statement {
 public:
  Statement(Connection& connection, sqlite3_stmt* handle) : connection_(connection), handle_(handle) {}
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters are numbered from 1, as in SQL.
  void bind(int index, std::string_view text);
  void bind(int index, std::int64_t number);
  // True while a row is available; false once the statement is done.
  bool step();
  // The current row as a record keyed by column name, in column order.
  Record row();
  int column_count() const;
  std::string_view column_name(int column) const;
  // The current row's value as text, as SQLite converts it: empty for no value, digits for a
  // number. Valid until the next step.
  std::string_view column_text(int column) const;
  // The current row's value as a whole number, 0 for no value.
  std::int64_t column_int64(int column) const;

 private:
  Connection& connection_;
  sqlite3_stmt* handle_;
  std::optional<Record> row_prototype_;
};

// Rolls back on destruction unless committed, so an operation that throws leaves nothing behind.
class Transaction {
 public:
  enum class Kind { read, write };
  // A write transaction takes the write lock at once, so concurrent writers queue on the busy
  // timeout instead of failing on a lock upgrade.
  Transaction(Connection& connection, Kind kind);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Connection& connection_;
  bool open_ = true;
};

}  // namespace ft::sqlite
