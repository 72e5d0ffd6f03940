#pragma once
#include <string>
#include <string_view>

namespace ft {

// What names the place in a listing's address: the address before its query or fragment, so the
// tracking parameters that each search adds do not make one listing two.
std::string listing_place_key(std::string_view link);

}  // namespace ft
