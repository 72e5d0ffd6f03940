#pragma once
#include <stdexcept>

namespace ft {

// A website list that cannot be read, or an export that cannot be written; the message names
// the file and the reason.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace ft
