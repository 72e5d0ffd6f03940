#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace ft {

// The lines of a text as a line-oriented reader sees them: split at LF, CR LF, CR, vertical tab,
// form feed, U+001C to U+001E, U+0085, U+2028 and U+2029, without the breaks; a break at the
// very end adds no empty line. A leading byte-order mark and ill-formed UTF-8 are dropped.
std::vector<std::string> text_lines(std::string_view bytes);

}  // namespace ft
