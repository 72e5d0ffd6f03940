#pragma once
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/record.h"
#include "files/file_error.h"

namespace ft {

// Writes the records as a table into a new file `prefix`_YYYYmmdd_HHMMSS.`ext` (local time) in
// `export_dir`, creating that folder when missing, and returns the file's path. "csv" writes a
// CSV file, any other extension an Excel workbook. A file of the same name is replaced.
// Raises FileError naming what could not be created or written, and why.
std::filesystem::path export_rows(const std::vector<Record>& rows, const std::filesystem::path& export_dir,
                                  std::string_view prefix, std::string_view ext);

}  // namespace ft
