/*
 * Picks the reader for a workbook by its first eight bytes: a ZIP goes to xlsx_values, a compound
 * file to xls_values, and anything else ends in an exception.
 */
#include "files/workbook_reader.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "files/file_bytes.h"
#include "files/file_error.h"
#include "files/workbook_refusal.h"
#include "files/xls_reader.h"
#include "files/xlsx_reader.h"

namespace ft {

namespace {

constexpr std::string_view ZIP_SIGNATURE = "PK\x03\x04";
constexpr std::string_view COMPOUND_FILE_SIGNATURE = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// Excel 2.x to 4.0 saved a bare BIFF stream, beginning with the BOF record of its version.
bool is_older_excel_file(std::string_view head) {
  // The record type is stored low byte first, so bytes 09 02 are type 0x0209.
  return head.size() >= 2 && head[0] == '\x09' && (head[1] == '\x00' || head[1] == '\x02' || head[1] == '\x04');
}

}  // namespace

std::vector<std::string> workbook_values(const std::filesystem::path& path) {
  std::string head(COMPOUND_FILE_SIGNATURE.size(), '\0');
  {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw FileError(read_failure(path, std::strerror(errno)));
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A three-byte file leaves three bytes here; without the resize, padding zeros would keep an
    // empty file from being noticed below.
    head.resize(static_cast<std::size_t>(file.gcount()));
  }
  if (head.empty()) throw UnreadableFile(read_failure(path, "the file is empty, not an Excel workbook"));
  if (head.starts_with(ZIP_SIGNATURE)) return xlsx_values(path);
  if (head == COMPOUND_FILE_SIGNATURE) return xls_values(path);
  if (is_older_excel_file(head)) refuse_older_workbook(path);
  // This call never returns, so the function needs no final return.
  refuse_foreign_file(path, "neither XLSX nor XLS");
}

}  // namespace ft
