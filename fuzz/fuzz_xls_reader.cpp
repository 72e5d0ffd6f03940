// The legacy XLS reader over arbitrary bytes as the file: compound-file structure, BIFF records,
// shared strings and code-page text. Only UnreadableFile or InvalidArgument escape, and the values
// read are valid UTF-8, none empty, none longer than a cell.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "files/xls_reader.h"
#include "private_file.h"
#include "workbook_values_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = ft::fuzz::private_folder() / "workbook.xls";
  const ft::fuzz::FileRemoval removal(path);
  ft::fuzz::write_bytes(path, std::string_view(reinterpret_cast<const char*>(data), size));
  ft::fuzz::check_workbook_values([&] { return ft::xls_values(path); });
  return 0;
}
