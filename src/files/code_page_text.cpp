#include "files/code_page_text.h"

#include <unicode/ucnv.h>

#include <vector>

#include "core/utf8.h"

namespace ft {

namespace {

constexpr std::uint16_t WINDOWS_WESTERN = 1252;

// The ICU name of a code page as BIFF numbers it.
std::string converter_name(std::uint16_t code_page) {
  switch (code_page) {
    case 367:    // US-ASCII, which Excel also writes for text that is Windows-1252
    case 32769:  // Windows-1252 as Excel 2.x to 4.0 numbered it
      return "windows-1252";
    case 10000:
    case 32768:
      return "macintosh";
    case 1200:  // UTF-16, the code page of BIFF8, where a BIFF5 text can only be single bytes
    default:
      return (code_page >= 1250 && code_page <= 1258) || code_page == 874 || (code_page >= 932 && code_page <= 950)
                 ? "windows-" + std::to_string(code_page)
                 : "cp" + std::to_string(code_page);
  }
}

UConverter* open_converter(const std::string& name) {
  UErrorCode error = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(name.c_str(), &error);
  if (U_FAILURE(error)) {
    if (converter) ucnv_close(converter);
    return nullptr;
  }
  return converter;
}

}  // namespace

void append_utf16(std::string& text, std::u16string_view units) {
  const auto is_high = [](char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
  const auto is_low = [](char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t code_point = units[i];
    if (is_high(code_point) && i + 1 < units.size() && is_low(units[i + 1])) {
      code_point = 0x10000 + ((code_point - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (is_high(code_point) || is_low(code_point)) {
      code_point = U'\uFFFD';
    }
    append_utf8(text, code_point);
  }
}

CodePageText::CodePageText(std::uint16_t code_page) : converter_(open_converter(converter_name(code_page))) {
  if (!converter_) converter_ = open_converter(converter_name(WINDOWS_WESTERN));
}

CodePageText::~CodePageText() {
  if (converter_) ucnv_close(converter_);
}

std::string CodePageText::to_utf8(std::string_view bytes) const {
  if (bytes.empty() || !converter_) return repair_utf8(bytes, Utf8Repair::drop);
  // No code page turns one byte into more than two UTF-16 units.
  std::vector<UChar> units(2 * bytes.size() + 1);
  UErrorCode error = U_ZERO_ERROR;
  ucnv_reset(converter_);
  const int32_t length = ucnv_toUChars(converter_, units.data(), static_cast<int32_t>(units.size()), bytes.data(),
                                       static_cast<int32_t>(bytes.size()), &error);
  if (U_FAILURE(error)) return repair_utf8(bytes, Utf8Repair::drop);
  std::string text;
  append_utf16(text, std::u16string_view(units.data(), static_cast<std::size_t>(length)));
  return text;
}

}  // namespace ft
