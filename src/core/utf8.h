#pragma once
// UTF-8 as the program reads it from the outside: one notion of a well-formed character for
// decoding, checking, repairing, counting and cutting text.
#include <cstddef>
#include <string>
#include <string_view>

namespace ft {

inline constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";  // U+FFFD

inline bool is_utf8_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at `offset`, or 0 when the bytes there are not one
// (overlong forms, surrogates and code points above U+10FFFF included).
std::size_t utf8_sequence_length(std::string_view text, std::size_t offset);

// The code point at `offset`, moving `offset` past it. An ill-formed sequence reads as U+FFFD and
// moves past its maximal ill-formed part, at least one byte (the Unicode standard's practice).
char32_t next_code_point(std::string_view text, std::size_t& offset);

// Appends the code point in UTF-8.
void append_utf8(std::string& out, char32_t code_point);

// The offset of the first byte that does not begin a well-formed sequence; text.size() if none.
std::size_t first_invalid_utf8(std::string_view text);
bool is_valid_utf8(std::string_view text);

// What becomes of ill-formed bytes when text is repaired.
enum class Utf8Repair {
  // One U+FFFD for each maximal ill-formed part: web pages, addresses and what is read from them.
  replace_each_part,
  // One U+FFFD for a bad byte together with the continuation bytes after it: text on its way into
  // and out of the store, so a damaged character costs one mark.
  replace_each_broken_character,
  // Left out, as decoders that ignore errors do: website lists.
  drop,
};

// The bytes as valid UTF-8; well-formed sequences pass unchanged.
std::string repair_utf8(std::string_view bytes, Utf8Repair repair);

// The number of characters, an ill-formed part counting as one.
std::size_t character_count(std::string_view text);

// The first `count` characters; never splits a character.
std::string first_characters(std::string_view text, std::size_t count);

}  // namespace ft
