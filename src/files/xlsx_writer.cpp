/*
 * Streams a table into an XLSX workbook through libxlsxwriter, at the output file's temporary
 * path. Headings and data rows pass through the same SheetWriter, which picks the cell type from
 * the value and turns a library error into a failure naming the cell. Closing the workbook
 * assembles the file, so only then can it be reopened as a zip archive to check the sheet's end.
 */
#include "files/xlsx_writer.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "files/file_error.h"
#include "files/output_file.h"
#include "files/xlsx_cell_text.h"
#include "files/zip_archive.h"

namespace ft {

namespace {

struct WorkbookFree {
  // Runs when an exception, such as one from next_row, leaves write_xlsx before the close.
  void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};
using WorkbookHandle = std::unique_ptr<lxw_workbook, WorkbookFree>;

class SheetWriter {
 public:
  SheetWriter(lxw_worksheet* sheet, OutputFile& file, const std::vector<std::string>& columns)
      : sheet_(sheet), file_(file), columns_(columns) {}

  void write(std::size_t row, std::size_t column, const Value& value) {
    lxw_error error = LXW_NO_ERROR;
    if (const auto* text = std::get_if<std::string>(&value)) {
      const XlsxCellText cell = xlsx_cell_text(*text);
      if (cell.cut) ++cut_cells_;
      error = worksheet_write_string(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                                     cell.text.c_str(), nullptr);
    } else if (const auto* number = std::get_if<std::int64_t>(&value)) {
      error = worksheet_write_number(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                                     static_cast<double>(*number), nullptr);
    }  // no value: the cell stays empty
    if (error != LXW_NO_ERROR) {
      // Rows count from 0 here but from 1 in Excel: the first data row, 1, is reported as row 2.
      // The name lookup needs `column` to be below columns_.size().
      file_.fail("row " + std::to_string(row + 1) + ", column \"" + columns_[column] + "\": " + lxw_strerror(error));
    }
  }

  std::size_t cut_cells() const { return cut_cells_; }

 private:
  lxw_worksheet* sheet_;
  OutputFile& file_;
  const std::vector<std::string>& columns_;
  std::size_t cut_cells_ = 0;
};

// The writer does not check its writes to its scratch files, so a full disk can leave a worksheet
// cut short behind a successful close. A complete sheet ends with its closing tag.
bool worksheet_is_complete(const std::filesystem::path& workbook) {
  try {
    return ZipArchive(workbook).entry_ends_with("xl/worksheets/sheet1.xml", "</worksheet>");
  } catch (const FileError&) {
    return false;
  }
}

}  // namespace

std::size_t write_xlsx(const std::vector<std::string>& columns, const NextRow& next_row, OutputFile& file) {
  // Rows go out one by one in order, so the writer can stream them instead of holding them all.
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  WorkbookHandle workbook(workbook_new_opt(file.temporary_path().c_str(), &options));
  if (!workbook) file.fail("the Excel writer could not start");
  lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), "Sheet1");
  if (!sheet) file.fail("the Excel writer could not add a worksheet");

  SheetWriter writer(sheet, file, columns);
  for (std::size_t column = 0; column < columns.size(); ++column) writer.write(0, column, columns[column]);
  std::vector<Value> cells;
  for (std::size_t row = 1; next_row(cells); ++row) {
    // Under three columns, a row of five cells has its first three written, and a row of two
    // leaves the third cell empty.
    for (std::size_t column = 0; column < std::min(cells.size(), columns.size()); ++column) {
      writer.write(row, column, cells[column]);
    }
  }

  // Cleared so that an error number left by an earlier call is not given as the cause of a failed
  // close.
  errno = 0;
  // The handle lets go first because workbook_close frees the workbook even when it fails; keeping
  // it would free the workbook twice.
  const lxw_error closed = workbook_close(workbook.release());
  if (closed != LXW_NO_ERROR) {
    const int error_number = errno;
    file.fail(std::string(lxw_strerror(closed)) +
              (error_number ? std::string(": ") + std::strerror(error_number) : ""));
  }
  if (!worksheet_is_complete(file.temporary_path())) {
    file.fail("the worksheet was written incomplete; check that the disk and the temporary folder have free space");
  }
  // The worksheet went with the workbook, but the count is the writer's own.
  return writer.cut_cells();
}

}  // namespace ft
