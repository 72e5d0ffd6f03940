#include "maps/maps_search_url.h"

#include "core/text.h"

namespace ft {
namespace {

// Length of the UTF-8 sequence that starts with `lead`, 1 for a stray byte.
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

char32_t decode(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (bytes.size() == 1) return lead;
  char32_t code = lead & (0x7F >> bytes.size());
  for (std::size_t i = 1; i < bytes.size(); ++i) code = (code << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
  return code;
}

bool is_trimmed_space(std::string_view character) {
  const char32_t code = decode(character);
  // The ASCII separators count as whitespace to a trim, as the Unicode spaces do.
  return (code >= 0x1C && code <= 0x1F) || is_unicode_whitespace(code);
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = std::min(sequence_length(static_cast<unsigned char>(text.front())), text.size());
    if (!is_trimmed_space(text.substr(0, length))) break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (!is_trimmed_space(text.substr(start))) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

bool is_kept(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
         byte == '_' || byte == '.' || byte == '-' || byte == '~';
}

}  // namespace

std::string trim_search_text(std::string_view text) { return std::string(trimmed(text)); }

std::string maps_search_query(std::string_view keyword, std::string_view location) {
  std::string joined(keyword);
  joined += ' ';
  joined += location;
  return trim_search_text(joined);
}

std::string maps_search_url(std::string_view origin, std::string_view query) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url(origin);
  url += "/maps/search/";
  for (const char c : query) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_kept(byte)) {
      url += c;
    } else if (byte == ' ') {
      url += '+';
    } else {
      url += '%';
      url += kHex[byte >> 4];
      url += kHex[byte & 0x0F];
    }
  }
  return url;
}

}  // namespace ft
