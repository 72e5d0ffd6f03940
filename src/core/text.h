#pragma once
// Whitespace tidying for any text taken from a web page, a file or an input field.
#include <cstdint>
#include <string>
#include <string_view>

namespace ft {

// Collapses every run of Unicode whitespace into one space and trims both ends. The zero-width
// space U+200B is not whitespace. Bytes that are not valid UTF-8 come out as U+FFFD, so the
// result is always valid UTF-8.
std::string clean_text(std::string_view value);

// A number as its decimal digits; zero counts as empty and gives empty text.
std::string clean_text(std::int64_t value);

// Whether the code point is one of the whitespace characters that clean_text collapses.
bool is_unicode_whitespace(char32_t code_point);

}  // namespace ft
