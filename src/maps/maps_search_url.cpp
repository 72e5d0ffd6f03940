#include "maps/maps_search_url.h"

#include "core/percent_encoding.h"
#include "core/unicode_text.h"

namespace ft {

std::string trim_search_text(std::string_view text) { return std::string(unicode_text::trim(text)); }

std::string maps_search_query(std::string_view keyword, std::string_view location) {
  std::string joined(keyword);
  joined += ' ';
  joined += location;
  return trim_search_text(joined);
}

std::string maps_search_url(std::string_view origin, std::string_view query) {
  std::string url(origin);
  url += "/maps/search/";
  append_form_encoded(url, query);
  return url;
}

}  // namespace ft
