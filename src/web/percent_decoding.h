#pragma once
#include <string>
#include <string_view>

namespace ft {

// Decodes every "%" followed by two hexadecimal digits into its byte; the bytes are read as
// UTF-8, an invalid sequence becoming U+FFFD. A "+" stays a "+", and a "%" that does not start
// an escape stays as written.
std::string percent_decode(std::string_view text);

}  // namespace ft
