#pragma once

#include <algorithm>
#include <string_view>

namespace ft::fuzz {

// Takes the text up to the first line feed (or all of it) off the front of `input`, line feed and
// all, so that one input can carry a base address or a header before the body it goes with.
inline std::string_view take_line(std::string_view& input) {
  const std::size_t end = std::min(input.find('\n'), input.size());
  const std::string_view line = input.substr(0, end);
  input.remove_prefix(std::min(end + 1, input.size()));
  return line;
}

}  // namespace ft::fuzz
