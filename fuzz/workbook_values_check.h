#pragma once
// What a workbook reader promises whatever the file: a file it cannot take is refused, as unreadable
// or as too large (never as a failure of the system, which the file on disk is not), and every value
// it gives is non-empty, valid UTF-8 and no longer than a cell can hold.
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/utf8.h"
#include "files/file_error.h"
#include "files/list_limits.h"
#include "fuzz_check.h"

namespace ft::fuzz {

template <typename Read>
void check_workbook_values(const Read& read) {
  std::vector<std::string> values;
  try {
    values = read();
  } catch (const UnreadableFile&) {
    return;
  } catch (const InvalidArgument&) {
    return;
  } catch (const FileError& error) {
    FT_FUZZ_CHECK(false, error.what());
  }
  for (const auto& value : values) {
    FT_FUZZ_CHECK(!value.empty(), "only non-empty cells are values");
    FT_FUZZ_CHECK(is_valid_utf8(value), "every value is valid UTF-8");
    FT_FUZZ_CHECK(value.size() <= MAX_VALUE_BYTES, "no value is longer than a cell can be");
  }
}

}  // namespace ft::fuzz
