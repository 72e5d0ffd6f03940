#pragma once
// Small UTF-8 helpers: case, length and trimming in characters.
#include <cstddef>
#include <string>
#include <string_view>

namespace ft::unicode_text {

// Full Unicode lower-casing (root locale); invalid bytes come back as U+FFFD.
std::string lower_case(std::string_view text);

// The number of characters (code points); a stray byte counts as one.
std::size_t character_count(std::string_view text);

// The first `count` characters.
std::string_view first_characters(std::string_view text, std::size_t count);

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view text);
// True when valid_utf8 would return the text unchanged.
bool is_valid_utf8(std::string_view text);

// Removes Unicode whitespace from both ends.
std::string_view trim(std::string_view text);

}  // namespace ft::unicode_text
