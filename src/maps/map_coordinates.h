#pragma once
#include <string>
#include <string_view>
#include <utility>

namespace ft {

// Latitude and longitude, as written, from the first "@lat,lng" of a map address (both with a
// decimal point; any Unicode decimal digits); two empty texts when there is none.
std::pair<std::string, std::string> extract_lat_lng_from_url(std::string_view url);

}  // namespace ft
