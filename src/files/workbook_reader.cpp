#include "files/workbook_reader.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "files/file_bytes.h"
#include "files/file_error.h"
#include "files/xls_reader.h"
#include "files/xlsx_reader.h"

namespace ft {

namespace {

constexpr std::string_view ZIP_SIGNATURE = "PK\x03\x04";
constexpr std::string_view COMPOUND_FILE_SIGNATURE = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
// A password-protected XLSX workbook is a compound file holding this stream (name in UTF-16LE).
constexpr char16_t ENCRYPTED_PACKAGE_NAME[] = u"EncryptedPackage";

bool holds_encrypted_package(const std::string& content) {
  std::string name;
  for (char16_t c : std::u16string_view(ENCRYPTED_PACKAGE_NAME)) {
    name += static_cast<char>(c & 0xFF);
    name += static_cast<char>(c >> 8);
  }
  return content.find(name) != std::string::npos;
}

}  // namespace

std::vector<std::string> workbook_values(const std::filesystem::path& path) {
  std::string head(COMPOUND_FILE_SIGNATURE.size(), '\0');
  {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw FileError(read_failure(path, std::strerror(errno)));
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(file.gcount()));
  }
  if (head.empty()) throw FileError(read_failure(path, "the file is empty, not an Excel workbook"));
  if (head.starts_with(ZIP_SIGNATURE)) return xlsx_values(path);
  if (head == COMPOUND_FILE_SIGNATURE) {
    if (holds_encrypted_package(read_file_bytes(path))) {
      throw FileError(
          read_failure(path, "the workbook is password-protected; save it without a password and try again"));
    }
    return xls_values(path);
  }
  throw FileError(read_failure(path, "it is not an Excel workbook (neither XLSX nor XLS)"));
}

}  // namespace ft
