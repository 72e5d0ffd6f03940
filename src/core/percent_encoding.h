#pragma once
// Percent escapes, as addresses and HTML form queries carry them.
#include <string>
#include <string_view>

namespace ft {

// The value of one hexadecimal digit, or -1 for any other character.
int hex_digit_value(char c);

// How a "+" reads: as itself in an address, as a space in an HTML form query.
enum class PlusSign { kept, space };

// Decodes every "%" followed by two hexadecimal digits into its byte; a "%" that does not start
// an escape stays as written. The result is raw bytes: callers choose how to repair bad UTF-8.
std::string percent_decode_bytes(std::string_view text, PlusSign plus = PlusSign::kept);

// The same escapes read as UTF-8 in an address: a "+" stays a "+", and each ill-formed part
// becomes U+FFFD.
std::string percent_decode(std::string_view text);

// Appends the text as an HTML form encodes it: ASCII letters, digits and "_.-~" kept, a space as
// "+", every other byte as "%XX" in upper-case hexadecimal.
void append_form_encoded(std::string& out, std::string_view text);

}  // namespace ft
