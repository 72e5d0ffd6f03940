/*
 * Converts between raw bytes and percent escapes in a single pass over the text. Decoding to raw
 * bytes is kept apart from UTF-8 repair, because one character may span several escapes and can
 * only be judged once they are all joined.
 */
#include "core/percent_encoding.h"

#include "core/utf8.h"

namespace ft {

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode_bytes(std::string_view text, PlusSign plus) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+' && plus == PlusSign::space) {
      bytes += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 &&
               hex_digit_value(text[i + 2]) >= 0) {
      // For "%4A" this is 4 * 16 + 10 = 74, the letter "J".
      bytes += static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2]));
      // Skipping both digits means decoded output is not read again: "%2541" becomes "%41", not
      // "A".
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

std::string percent_decode(std::string_view text) {
  if (text.find('%') == std::string_view::npos) return repair_utf8(text, Utf8Repair::replace_each_part);
  return repair_utf8(percent_decode_bytes(text), Utf8Repair::replace_each_part);
}

void append_form_encoded(std::string& out, std::string_view text) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  for (const char c : text) {
    // Unsigned, so that the shift below gives a table index from 0 to 15 for bytes above 0x7F too.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == '_' ||
        byte == '.' || byte == '-' || byte == '~') {
      out += c;
    } else if (byte == ' ') {
      out += '+';
    } else {
      out += '%';
      out += HEX[byte >> 4];
      out += HEX[byte & 0x0F];
    }
  }
}

}  // namespace ft
