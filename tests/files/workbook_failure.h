#pragma once
// How reading a workbook as a list of websites ended: refused for its size or shape, failed as
// damaged, or read.
#include <filesystem>
#include <string>

#include "core/errors.h"
#include "files/file_error.h"
#include "files/workbook_reader.h"

namespace ft::test {

inline std::string workbook_failure(const std::filesystem::path& path) {
  try {
    workbook_values(path);
  } catch (const InvalidArgument& error) {
    return std::string("refused: ") + error.what();
  } catch (const FileError& error) {
    return std::string("failed: ") + error.what();
  }
  return "no error";
}

}  // namespace ft::test
