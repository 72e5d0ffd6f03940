#pragma once
#include <stdexcept>

namespace ft {

// A website list that cannot be read, or an export that cannot be written; the message names
// the file and the reason.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file that was read but cannot be taken as what it should be: a damaged, password-protected,
// foreign or unsupported workbook, a CSV file that is not UTF-8 or not well formed. The input is
// refused; nothing went wrong in the program or the system.
class UnreadableFile : public FileError {
 public:
  using FileError::FileError;
};

}  // namespace ft
