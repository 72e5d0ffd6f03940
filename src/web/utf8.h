#pragma once
// Small UTF-8 helpers for text that arrives from the web as arbitrary bytes.
#include <string>
#include <string_view>

namespace ft {

// Appends the code point in UTF-8.
void append_utf8(std::string& out, char32_t code_point);

// The text with every invalid UTF-8 sequence replaced by U+FFFD, one replacement for each
// maximal ill-formed subsequence (the Unicode standard's recommended practice).
std::string repair_utf8(std::string_view bytes);

}  // namespace ft
