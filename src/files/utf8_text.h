#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace ft {

// The length of the well-formed UTF-8 sequence at `offset`, or 0 when the bytes there are not one
// (overlong forms, surrogates and code points above U+10FFFF included).
std::size_t utf8_sequence_length(std::string_view text, std::size_t offset);

// The offset of the first byte that does not begin a well-formed sequence; text.size() if none.
std::size_t first_invalid_utf8(std::string_view text);

// The text with every ill-formed sequence left out, as UTF-8 decoders that ignore errors do:
// each maximal ill-formed part is dropped and decoding resumes right after it.
std::string drop_invalid_utf8(std::string_view text);

// The code point at `offset` and the offset after it; an ill-formed byte reads as U+FFFD and
// advances one byte.
char32_t next_code_point(std::string_view text, std::size_t& offset);

}  // namespace ft
