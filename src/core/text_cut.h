#pragma once
// Error texts are cut to a fixed number of characters where they go into a row.
#include <cstddef>
#include <string>
#include <string_view>

namespace ft {

// The first `count` characters (code points) of UTF-8 text; never splits a character.
inline std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    bool starts_character = (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    if (starts_character && seen++ == count) return std::string(text.substr(0, at));
  }
  return std::string(text);
}

}  // namespace ft
