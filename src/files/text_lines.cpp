/*
 * Splits raw bytes into lines by stripping the byte-order mark, dropping ill-formed UTF-8 and then
 * walking the text by code points.
 */
#include "files/text_lines.h"

#include "core/utf8.h"

namespace ft {

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

bool is_line_break(char32_t c) {
  switch (c) {
    case U'\n':
    case U'\r':
    case U'\v':
    case U'\f':
    case U'\x1C':
    case U'\x1D':
    case U'\x1E':
    // This is the code point U+0085, two bytes in UTF-8, which is why breaks are compared as code
    // points and not bytes.
    case U'\x85':
    case U'\u2028':
    case U'\u2029':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::vector<std::string> text_lines(std::string_view bytes) {
  if (bytes.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK) bytes.remove_prefix(BYTE_ORDER_MARK.size());
  const std::string text = repair_utf8(bytes, Utf8Repair::drop);
  std::vector<std::string> lines;
  std::size_t line_start = 0, offset = 0;
  while (offset < text.size()) {
    const std::size_t break_start = offset;
    const char32_t c = next_code_point(text, offset);
    if (!is_line_break(c)) continue;
    lines.emplace_back(text, line_start, break_start - line_start);
    // Taking the LF along keeps "a\r\nb" at two lines, with no empty one between.
    if (c == U'\r' && offset < text.size() && text[offset] == '\n') ++offset;
    line_start = offset;
  }
  // Text after the last break is a line of its own; "a\n" leaves nothing here and gives one line.
  if (line_start < text.size()) lines.emplace_back(text, line_start);
  return lines;
}

}  // namespace ft
