#pragma once
#include <string>
#include <string_view>

#include "maps/map_view.h"

namespace ft {

// Whitespace (Unicode spaces and the ASCII separators) trimmed from both ends, as the search
// box trims the keyword and the location.
std::string trim_search_text(std::string_view text);

// The keyword, one space and the location, with whitespace trimmed from both ends.
std::string maps_search_query(std::string_view keyword, std::string_view location);

// The origin, "/maps/search/" and the query form-encoded: ASCII letters, digits and "_.-~"
// kept, spaces as "+", every other byte as "%XX" in upper-case hexadecimal.
std::string maps_search_url(std::string_view origin, std::string_view query);

// The search of one view: the search address of the query, then "/@LAT,LNG,ZOOMz" with six
// decimals and the whole zoom, so the service lists what lies in that view.
std::string maps_view_search_url(std::string_view origin, std::string_view query, const MapView& view);

}  // namespace ft
