#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/record.h"
#include "files/file_error.h"
#include "files/table.h"

namespace ft {

struct ExportedFile {
  std::filesystem::path path;  // the name the file was given
  // Workbook cells whose text was longer than a cell holds and was cut to fit.
  std::size_t cut_cells = 0;
};

// Writes the records as a table into a new file `prefix`_YYYYmmdd_HHMMSS.`ext` (local time) in
// `export_dir`, creating that folder when missing; when that name is taken (two exports in one
// second), `prefix`_YYYYmmdd_HHMMSS_2.`ext`, _3 and so on: an export never replaces a file. "csv"
// writes a CSV file, any other extension an Excel workbook. Temporary files that killed exports
// left in the folder are removed first. Raises FileError naming what could not be created or
// written, and why; a failed export leaves no file.
ExportedFile export_rows(const std::vector<Record>& rows, const std::filesystem::path& export_dir,
                         std::string_view prefix, std::string_view ext);

// The same, with the rows read one at a time as they are written, so that memory stays flat
// however many there are.
ExportedFile export_table(const std::vector<std::string>& columns, const NextRow& next_row,
                          const std::filesystem::path& export_dir, std::string_view prefix, std::string_view ext);

// What the operator is told about cut cells, naming the written file.
std::string cut_cells_note(const ExportedFile& file);

}  // namespace ft
