#pragma once
#include <stdexcept>
#include <string>

namespace ft {

// A failure of the lead store; the message is SQLite's own, with the file named where it helps.
class DatabaseError : public std::runtime_error {
 public:
  DatabaseError(const std::string& message, int sqlite_code) : runtime_error(message), sqlite_code_(sqlite_code) {}

  // SQLite's extended result code (SQLITE_CONSTRAINT_UNIQUE, SQLITE_READONLY, ...), or SQLITE_OK (0)
  // when the failure was not SQLite's, such as a folder that cannot be created.
  int sqlite_code() const noexcept { return sqlite_code_; }

 private:
  int sqlite_code_;
};

}  // namespace ft
