// The CSV reader over arbitrary bytes: it either refuses the text with FileError or
// InvalidArgument, or gives valid UTF-8 cells, none longer than a cell can be, in a table whose
// every row is as wide as the first.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/utf8.h"
#include "files/csv_reader.h"
#include "files/file_error.h"
#include "files/list_limits.h"
#include "fuzz_check.h"

namespace {

void check_cells(const std::vector<std::string>& cells) {
  for (const auto& cell : cells) {
    FT_FUZZ_CHECK(ft::is_valid_utf8(cell), "every cell is valid UTF-8");
    FT_FUZZ_CHECK(cell.size() <= ft::MAX_VALUE_BYTES, "no cell is longer than a cell can be");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::size_t records = 0, first_width = 0, widest = 0;
  bool records_refused = false;
  try {
    ft::for_each_csv_record(bytes, "list.csv", [&](std::size_t line, std::vector<std::string>& fields) {
      FT_FUZZ_CHECK(line >= 1 && line <= size + 1, "a record starts on a line of the text");
      FT_FUZZ_CHECK(!fields.empty(), "a record holds at least one field");
      check_cells(fields);
      if (records++ == 0) first_width = fields.size();
      widest = std::max(widest, fields.size());
    });
  } catch (const ft::FileError&) {
    records_refused = true;
  } catch (const ft::InvalidArgument&) {
    records_refused = true;
  }

  std::vector<std::string> cells;
  try {
    cells = ft::csv_values(bytes, "list.csv");
  } catch (const ft::FileError&) {
    return 0;
  } catch (const ft::InvalidArgument&) {
    FT_FUZZ_CHECK(records_refused, "the table refuses a long field only when the records do");
    return 0;
  }
  FT_FUZZ_CHECK(!records_refused, "the table reads a text only when its records read");
  check_cells(cells);
  FT_FUZZ_CHECK(widest == first_width, "the table reads only texts whose first record is the widest");
  FT_FUZZ_CHECK(cells.size() == records * first_width, "every record is one row as wide as the first");
  return 0;
}
