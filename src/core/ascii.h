#pragma once
// Letter case of the ASCII letters only, for protocol words, tags, schemes and file extensions:
// every other byte, and so every byte of a multi-byte character, is left as it is.
#include <string>
#include <string_view>

namespace ft {

inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = ascii_lower(c);
  return lower;
}

}  // namespace ft
