/*
 * Cuts a link at its first "?", "#" or "&"; without one it stays whole.
 */
#include "maps/listing_place_key.h"

namespace ft {

std::string listing_place_key(std::string_view link) { return std::string(link.substr(0, link.find_first_of("?#&"))); }

}  // namespace ft
