/*
 * Decides whether a table cell contains a typed filter text and which number, if any, it sorts by.
 * CellFilter prepares the typed text once and chooses by it between comparing bytes and folding
 * each cell as Unicode; sort_number unwraps review counts before it parses.
 */
#include "store/cell_match.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/ascii.h"

namespace ft {

namespace {

// Each character case-folded, as UTF-8; a broken byte stands for itself as U+FFFD.
std::string case_folded(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t at = 0;
  while (at < length) {
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
    if (c < 0) c = 0xFFFD;
    c = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    char encoded[U8_MAX_LENGTH];
    std::int32_t size = 0;
    U8_APPEND_UNSAFE(encoded, size, c);
    folded.append(encoded, static_cast<std::size_t>(size));
  }
  return folded;
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// "1,204" or "12,345,678": digits grouped by three after the first group.
bool has_grouped_thousands(std::string_view text) {
  const auto first_comma = text.find(',');
  if (first_comma == std::string_view::npos || first_comma == 0 || first_comma > 3) return false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // In "12,345,678" the first comma is at 2, so commas belong at 2 and 6 and digits everywhere
    // else.
    const bool comma_place = at >= first_comma && (at - first_comma) % 4 == 0;
    if (comma_place ? text[at] != ',' : (text[at] < '0' || text[at] > '9')) return false;
  }
  // The last group must be whole: from its first comma on, "1,204" has 4 characters, while "1,20"
  // has 3 and is refused.
  return (text.size() - first_comma) % 4 == 0;
}

}  // namespace

// needle_ is declared before ascii_ and so initialised first; it has to test the text itself, as
// ascii_ is not set yet.
CellFilter::CellFilter(std::string_view typed)
    : needle_(is_ascii(typed) ? ascii_lower(typed) : case_folded(typed)), ascii_(is_ascii(typed)) {}

bool CellFilter::matches(std::string_view cell) const {
  if (needle_.empty()) return true;
  if (!ascii_) return case_folded(cell).find(needle_) != std::string::npos;
  // Only the cell's character is lowered here, since the constructor has already lowered the
  // needle.
  return std::search(cell.begin(), cell.end(), needle_.begin(), needle_.end(),
                     [](char a, char b) { return ascii_lower(a) == b; }) != cell.end();
}

std::optional<double> sort_number(std::string_view cell) {
  // Review counts show as "(128)" or "(1,204)".
  std::string digits;
  if (cell.size() > 2 && cell.front() == '(' && cell.back() == ')') {
    cell = cell.substr(1, cell.size() - 2);
    if (has_grouped_thousands(cell)) {
      std::erase(digits.assign(cell), ',');
      // The view now points into digits, which is declared outside these blocks so that it lives
      // until the parse is done.
      cell = digits;
    }
  }
  double value = 0;
  const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
  // The parse must use up the whole cell: "4.5 km" gives nothing, and neither does "1,204" without
  // brackets, where it stops at the comma.
  if (cell.empty() || error != std::errc() || end != cell.data() + cell.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace ft
