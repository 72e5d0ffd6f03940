/*
 * Builds search addresses in steps: maps_search_query joins keyword and location, maps_search_url
 * encodes such a text behind the origin, and maps_view_search_url appends a view to that address.
 */
#include "maps/maps_search_url.h"

#include "core/percent_encoding.h"
#include "core/unicode_text.h"
#include "maps/plain_decimal.h"

namespace ft {

std::string trim_search_text(std::string_view text) { return std::string(unicode_text::trim(text)); }

std::string maps_search_query(std::string_view keyword, std::string_view location) {
  std::string joined(keyword);
  joined += ' ';
  joined += location;
  // Trimming after the join also drops the joining space when one side is empty: "cafe" and ""
  // give "cafe".
  return trim_search_text(joined);
}

std::string maps_search_url(std::string_view origin, std::string_view query) {
  std::string url(origin);
  url += "/maps/search/";
  append_form_encoded(url, query);
  return url;
}

std::string maps_view_search_url(std::string_view origin, std::string_view query, const MapView& view) {
  return maps_search_url(origin, query) + "/@" + fixed_decimal(view.latitude, 6) + "," +
         fixed_decimal(view.longitude, 6) + "," + std::to_string(view.zoom) + "z";
}

}  // namespace ft
