#include "files/xlsx_writer.h"

#include <xlsxwriter.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "files/file_error.h"
#include "files/output_file.h"

namespace ft {

namespace {

struct WorkbookFree {
  void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};
using WorkbookHandle = std::unique_ptr<lxw_workbook, WorkbookFree>;

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& reason) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  throw FileError(write_failure(path, reason));
}

lxw_error write_cell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    return worksheet_write_string(sheet, row, column, text->c_str(), nullptr);
  }
  if (const auto* number = std::get_if<std::int64_t>(&value)) {
    return worksheet_write_number(sheet, row, column, static_cast<double>(*number), nullptr);
  }
  return LXW_NO_ERROR;  // no value: the cell stays empty
}

}  // namespace

void write_xlsx(const Table& table, const std::filesystem::path& path) {
  // The workbook writer only says that it could not create the file; opening it here first
  // reports the system's reason (permissions, missing folder, a file held open) instead.
  OutputFile(path).close();

  // Rows go out one by one in order, so the writer can stream them instead of holding them all.
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  WorkbookHandle workbook(workbook_new_opt(path.c_str(), &options));
  if (!workbook) fail(path, "the Excel writer could not start");
  lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), "Sheet1");
  if (!sheet) fail(path, "the Excel writer could not add a worksheet");

  auto check = [&](lxw_error error, std::size_t row, std::size_t column) {
    if (error != LXW_NO_ERROR) {
      fail(path, "row " + std::to_string(row + 1) + ", column \"" + table.columns[column] +
                     "\": " + lxw_strerror(error));
    }
  };
  for (std::size_t column = 0; column < table.columns.size(); ++column) {
    check(worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(column), table.columns[column].c_str(), nullptr),
          0, column);
  }
  for (std::size_t row = 0; row < table.rows.size(); ++row) {
    for (std::size_t column = 0; column < table.rows[row].size(); ++column) {
      check(write_cell(sheet, static_cast<lxw_row_t>(row + 1), static_cast<lxw_col_t>(column), table.rows[row][column]),
            row + 1, column);
    }
  }

  errno = 0;
  const lxw_error closed = workbook_close(workbook.release());
  if (closed != LXW_NO_ERROR) {
    const int error_number = errno;
    fail(path, std::string(lxw_strerror(closed)) + (error_number ? std::string(": ") + std::strerror(error_number) : ""));
  }
}

}  // namespace ft
