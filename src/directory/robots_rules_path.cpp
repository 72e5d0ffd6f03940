/*
 * Rewrites a path or pattern octet by octet in a single pass, so that different spellings of one
 * path become equal strings. An escape is first read back to its octet, then written plain or
 * escaped anew, which is what evens out the case of its hex digits.
 */
#include "directory/robots_rules_path.h"

#include "core/percent_encoding.h"

namespace ft {
namespace {

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

bool is_reserved(unsigned char c) {
  static constexpr std::string_view RESERVED = ":/?#[]@!$&'()*+,;=";
  return RESERVED.find(static_cast<char>(c)) != std::string_view::npos;
}

void append_escape(std::string& out, unsigned char c) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  out += '%';
  out += HEX[c >> 4];
  out += HEX[c & 0x0F];
}

}  // namespace

std::string robots_path_form(std::string_view path) {
  std::string form;
  form.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    // The bound keeps both digits inside the path. A "%4" at the very end fails it, and as '%' is
    // neither unreserved nor reserved, it comes out as "%254".
    if (c == '%' && i + 2 < path.size() && hex_digit_value(path[i + 1]) >= 0 && hex_digit_value(path[i + 2]) >= 0) {
      const auto octet = static_cast<unsigned char>(hex_digit_value(path[i + 1]) * 16 + hex_digit_value(path[i + 2]));
      if (is_unreserved(octet)) {
        form += static_cast<char>(octet);
      } else {
        append_escape(form, octet);
      }
      i += 2;
    } else if (is_unreserved(c) || is_reserved(c)) {
      form += static_cast<char>(c);
    } else {
      append_escape(form, c);
    }
  }
  return form;
}

}  // namespace ft
