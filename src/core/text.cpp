/*
 * Rewrites text one code point at a time, holding back each whitespace run until a visible
 * character follows it, so no separate trimming step is needed.
 */
#include "core/text.h"

#include "core/utf8.h"

namespace ft {

bool is_unicode_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string clean_text(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  bool pending_space = false;
  std::size_t offset = 0;
  while (offset < value.size()) {
    const std::size_t start = offset;
    const char32_t c = next_code_point(value, offset);
    if (is_unicode_whitespace(c)) {
      // Whitespace before the first written character is forgotten, and a run at the end stays
      // pending and unwritten: "  a \n b " gives "a b".
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) {
      out.push_back(' ');
      pending_space = false;
    }
    // A U+FFFD in the text and one standing for ill-formed bytes are written alike.
    out.append(c == U'\uFFFD' ? REPLACEMENT_CHARACTER : value.substr(start, offset - start));
  }
  return out;
}

std::string clean_text(std::int64_t value) { return value == 0 ? std::string() : std::to_string(value); }

}  // namespace ft
