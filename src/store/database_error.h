#pragma once
#include <stdexcept>
#include <string>
#include <utility>

namespace ft {

// A failure of the lead store. The message is the engine's own, with the file or the server named
// where it helps; a server's password never appears in it.
class DatabaseError : public std::runtime_error {
 public:
  DatabaseError(const std::string& message, int sqlite_code, std::string sqlstate = {})
      : runtime_error(message), sqlite_code_(sqlite_code), sqlstate_(std::move(sqlstate)) {}

  // SQLite's extended result code (SQLITE_CONSTRAINT_UNIQUE, SQLITE_READONLY, ...), or SQLITE_OK (0)
  // when the failure was not SQLite's, such as a folder that cannot be created or a server's.
  int sqlite_code() const noexcept { return sqlite_code_; }
  // PostgreSQL's five-character SQLSTATE ("23505", "08006", ...), or empty when the failure was
  // not the server's.
  const std::string& sqlstate() const noexcept { return sqlstate_; }

 private:
  int sqlite_code_;
  std::string sqlstate_;
};

}  // namespace ft
