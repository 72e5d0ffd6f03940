#pragma once
// A thin RAII layer over libpq: a connection, a statement's result and one transaction. Every
// failure becomes a DatabaseError that names the server, the database and the user, never the
// password, and carries the server's SQLSTATE where it gave one.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/record.h"
#include "store/database_error.h"

struct pg_conn;
struct pg_result;

namespace ft::pg {

// SQLSTATEs of failures that are the connection's rather than the statement's.
inline constexpr const char* SQLSTATE_CANNOT_CONNECT = "08001";
inline constexpr const char* SQLSTATE_CONNECTION_LOST = "08006";

// Where a connection string (a postgresql:// address or key=value pairs) leads, for messages:
// "database D on host H port P as user U", with libpq's defaults where the string names none,
// or "server at an address that is not valid". The password, if any, is left out.
std::string describe_server(std::string_view conninfo);

// The same address without its password: postgresql://user@host:port/database.
std::string address_without_password(std::string_view conninfo);

// A statement parameter, sent as text; no value is SQL NULL.
class Parameter {
 public:
  Parameter(std::string_view text);
  Parameter(const std::string& text) : Parameter(std::string_view(text)) {}
  Parameter(const char* text) : Parameter(std::string_view(text)) {}
  Parameter(std::int64_t number) : text_(std::to_string(number)) {}
  Parameter(std::nullopt_t) {}

  // NUL-terminated, as libpq reads it; nullptr for NULL.
  const char* c_str() const { return text_ ? text_->c_str() : nullptr; }

 private:
  std::optional<std::string> text_;
};

class Result {
 public:
  explicit Result(pg_result* handle) : handle_(handle) {}
  ~Result();
  Result(Result&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Result& operator=(Result&&) = delete;
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;

  int rows() const;
  int columns() const;
  std::string_view column_name(int column) const;
  bool is_null(int row, int column) const;
  // The value as the server sent it in text: empty for no value.
  std::string_view text(int row, int column) const;
  std::int64_t int64(int row, int column) const;
  // Rows an INSERT, UPDATE or DELETE touched.
  std::int64_t affected_rows() const;
  // The command tag the server answered: "INSERT 0 1", "COMMIT", "ROLLBACK", ...
  std::string_view command_tag() const;
  // Every row as a record keyed by column name, in column order: whole-number columns as numbers,
  // NULL as no value.
  std::vector<Record> records() const;

 private:
  Value value(int row, int column) const;

  pg_result* handle_;
};

class Connection {
 public:
  // Connects within 10 s, in UTF-8.
  explicit Connection(const std::string& conninfo);
  // The same, but gives up at once when the descriptor `give_up` becomes readable.
  Connection(const std::string& conninfo, int give_up);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs one statement with its parameters bound as $1, $2, ...
  Result exec(std::string_view sql, std::initializer_list<Parameter> parameters = {});
  Result exec(std::string_view sql, const std::vector<Parameter>& parameters);
  // False once the server has gone: such a connection is not reused.
  bool usable() const;
  // True between BEGIN and COMMIT or ROLLBACK, or in a failed transaction.
  bool in_transaction() const;
  // Ends an open transaction without raising: used while another error is already on its way.
  void rollback() noexcept;
  // For what this layer does not wrap, such as LISTEN and its notifications.
  pg_conn* native_handle() const { return handle_; }
  // "database D on host H port P as user U", from the live connection.
  const std::string& description() const { return description_; }

 private:
  [[noreturn]] void fail(pg_result* result, std::string_view sql);

  pg_conn* handle_ = nullptr;
  std::string description_;
};

// Rolls back on destruction unless committed, so an operation that throws leaves nothing behind.
class Transaction {
 public:
  enum class Isolation { read_committed, repeatable_read };
  explicit Transaction(Connection& connection, Isolation isolation = Isolation::read_committed);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Connection& connection_;
  bool open_ = true;
};

}  // namespace ft::pg
