#pragma once
// Case and trimming of UTF-8 text in characters.
#include <string>
#include <string_view>

namespace ft::unicode_text {

// Full Unicode lower-casing (root locale); invalid bytes come back as U+FFFD.
std::string lower_case(std::string_view text);

// Removes Unicode whitespace from both ends.
std::string_view trim(std::string_view text);

}  // namespace ft::unicode_text
