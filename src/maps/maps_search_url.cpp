#include "maps/maps_search_url.h"

#include "core/unicode_text.h"

namespace ft {
namespace {

bool is_kept(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
         byte == '_' || byte == '.' || byte == '-' || byte == '~';
}

}  // namespace

std::string trim_search_text(std::string_view text) { return std::string(unicode_text::trim(text)); }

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
