#include "files/xls_reader.h"

#include <freexl.h>

#include "files/cell_text.h"
#include "files/compound_file_check.h"
#include "files/file_bytes.h"
#include "files/file_error.h"
#include "files/list_limits.h"

namespace ft {

namespace {

std::string reason_of(int code) {
  switch (code) {
    case FREEXL_FILE_NOT_FOUND:
      return "the file cannot be opened";
    case FREEXL_INSUFFICIENT_MEMORY:
      return "there is not enough memory to read it";
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
      return "it holds no XLS workbook";
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET:
      return "its text uses a character set that cannot be read";
    default:
      return "the workbook is damaged or not an XLS file (FreeXL error " + std::to_string(code) + ")";
  }
}

class XlsHandle {
 public:
  explicit XlsHandle(const std::filesystem::path& path) : path_(path) {
    // The handle must be closed even when opening fails.
    const int result = freexl_open(path.c_str(), &handle_);
    if (result != FREEXL_OK) fail(result);
  }
  ~XlsHandle() { freexl_close(handle_); }
  XlsHandle(const XlsHandle&) = delete;
  XlsHandle& operator=(const XlsHandle&) = delete;

  void check(int result) const {
    if (result != FREEXL_OK) fail(result);
  }
  const void* get() const { return handle_; }

 private:
  [[noreturn]] void fail(int result) const { throw FileError(read_failure(path_, reason_of(result))); }

  const std::filesystem::path& path_;
  const void* handle_ = nullptr;
};

std::string cell_text(const FreeXL_CellValue& cell) {
  switch (cell.type) {
    case FREEXL_CELL_INT:
      return std::to_string(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
      return number_text(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
      return cell.value.text_value ? cell.value.text_value : "";
    default:
      return {};
  }
}

}  // namespace

std::vector<std::string> xls_values(const std::filesystem::path& path) {
  check_compound_file(path);
  XlsHandle workbook(path);
  unsigned int password = 0;
  workbook.check(freexl_get_info(workbook.get(), FREEXL_BIFF_PASSWORD, &password));
  if (password == FREEXL_BIFF_OBFUSCATED) {
    throw FileError(read_failure(path, "the workbook is password-protected; save it without a password and try again"));
  }
  unsigned int sheets = 0;
  workbook.check(freexl_get_info(workbook.get(), FREEXL_BIFF_SHEET_COUNT, &sheets));
  if (sheets == 0) throw FileError(read_failure(path, "the workbook has no worksheet"));
  workbook.check(freexl_select_active_worksheet(workbook.get(), 0));
  unsigned int rows = 0;
  unsigned short columns = 0;
  workbook.check(freexl_worksheet_dimensions(workbook.get(), &rows, &columns));

  std::vector<std::string> values;
  std::size_t text_bytes = 0;
  for (unsigned int row = 0; row < rows; ++row) {
    for (unsigned short column = 0; column < columns; ++column) {
      FreeXL_CellValue cell;
      workbook.check(freexl_get_cell_value(workbook.get(), row, column, &cell));
      std::string text = cell_text(cell);
      check_value_length(text, path);
      // Many cells may name one long shared string; each copy counts.
      text_bytes += text.size();
      if (text_bytes > MAX_WORKSHEET_TEXT_BYTES) refuse_large_worksheet(path);
      if (!text.empty()) values.push_back(std::move(text));
    }
  }
  return values;
}

}  // namespace ft
