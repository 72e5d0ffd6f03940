#pragma once
// Website addresses as the application stores and fetches them, and coordinates from map addresses.
#include <string>
#include <string_view>
#include <utility>

namespace ft {

// The canonical absolute http(s) form of a website address that a user, a file or a page gave,
// or empty text when it is not a usable website address. Never throws.
//
// A bracketed IPv6 host is written back in brackets ("https://[::1]:8080/") so that the HTTP
// client and the browser read the same host, and keeps its closing bracket when it ends the
// text; IPvFuture forms and IPv6 zone identifiers are rejected because the browser cannot open
// such an address.
std::string normalize_url(std::string_view url);

// Latitude and longitude, as written, from the first "@lat,lng" of a map address (both with a
// decimal point; any Unicode decimal digits); two empty texts when there is none.
std::pair<std::string, std::string> extract_lat_lng_from_url(std::string_view url);

}  // namespace ft
