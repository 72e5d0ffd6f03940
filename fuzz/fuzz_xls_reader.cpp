// The legacy XLS reader over arbitrary bytes as the file: only FileError or InvalidArgument
// escape, and the values read are valid UTF-8, none empty.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/utf8.h"
#include "files/file_error.h"
#include "files/xls_reader.h"
#include "fuzz_check.h"
#include "private_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = ft::fuzz::private_folder() / "workbook.xls";
  const ft::fuzz::FileRemoval removal(path);
  ft::fuzz::write_bytes(path, std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<std::string> values;
  try {
    values = ft::xls_values(path);
  } catch (const ft::FileError&) {
    return 0;
  } catch (const ft::InvalidArgument&) {
    return 0;
  }
  for (const auto& value : values) {
    FT_FUZZ_CHECK(!value.empty(), "only non-empty cells are values");
    FT_FUZZ_CHECK(ft::is_valid_utf8(value), "every value is valid UTF-8");
  }
  return 0;
}
