#pragma once
#include <stdexcept>

namespace ft {

// A failure of the lead store; the message is SQLite's own, with the file named where it helps.
class DatabaseError : public std::runtime_error {
 public:
  using runtime_error::runtime_error;
};

}  // namespace ft
