#include "files/xlsx_cell_text.h"

#include "core/percent_encoding.h"
#include "core/utf8.h"

namespace ft {

namespace {

constexpr std::string_view ESCAPED_UNDERSCORE = "_x005F_";

// Whether the text at `offset` reads as one of Excel's escapes, _x followed by four hex digits and _.
bool starts_excel_escape(std::string_view text, std::size_t offset) {
  if (offset + 7 > text.size() || text.compare(offset, 2, "_x") != 0 || text[offset + 6] != '_') return false;
  for (std::size_t i = offset + 2; i < offset + 6; ++i) {
    if (hex_digit_value(text[i]) < 0) return false;
  }
  return true;
}

bool is_forbidden_in_xml(char32_t code_point) {
  const bool control = code_point < 0x20 && code_point != '\t' && code_point != '\n' && code_point != '\r';
  return control || code_point == 0xFFFE || code_point == 0xFFFF;
}

}  // namespace

XlsxCellText xlsx_cell_text(std::string_view text) {
  const std::string repaired = repair_utf8(text, Utf8Repair::replace_each_broken_character);
  XlsxCellText cell;
  cell.text.reserve(repaired.size());
  std::size_t units = 0;
  for (std::size_t at = 0; at < repaired.size();) {
    const std::size_t begin = at;
    const char32_t code_point = next_code_point(repaired, at);
    std::string_view piece = std::string_view(repaired).substr(begin, at - begin);
    std::size_t piece_units = code_point > 0xFFFF ? 2 : 1;
    if (is_forbidden_in_xml(code_point)) {
      piece = REPLACEMENT_CHARACTER;
    } else if (code_point == '_' && starts_excel_escape(repaired, begin)) {
      piece = ESCAPED_UNDERSCORE;
      piece_units = ESCAPED_UNDERSCORE.size();
    }
    // The writer measures the text it is given, escapes included, so they count in full.
    if (units + piece_units > XLSX_CELL_LIMIT) {
      cell.cut = true;
      break;
    }
    units += piece_units;
    cell.text += piece;
  }
  return cell;
}

}  // namespace ft
