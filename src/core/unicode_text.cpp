/*
 * Lower-cases UTF-8 text through ICU, with a shortcut for pure ASCII, and trims it by the same
 * whitespace test that clean_text uses.
 */
#include "core/unicode_text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "core/text.h"
#include "core/utf8.h"

namespace ft::unicode_text {

std::string lower_case(std::string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string lowered(text);
    for (char& c : lowered) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
  }
  std::string lowered;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(lowered);
  return lowered;
}

// The result is a view into the caller's text and must not outlive it.
std::string_view trim(std::string_view text) {
  // Text without a visible character leaves begin at the size and end at 0, which the last line
  // turns into an empty view.
  std::size_t begin = text.size(), end = 0;
  for (std::size_t offset = 0; offset < text.size();) {
    const std::size_t start = offset;
    if (is_unicode_whitespace(next_code_point(text, offset))) continue;
    begin = std::min(begin, start);
    end = offset;
  }
  return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

}  // namespace ft::unicode_text
