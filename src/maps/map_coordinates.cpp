/*
 * Takes the first pair of decimal numbers behind an "@" from an address, with a pattern built once
 * on first use.
 */
#include "maps/map_coordinates.h"

#include "core/pattern.h"

namespace ft {

std::pair<std::string, std::string> extract_lat_lng_from_url(std::string_view url) {
  static const Pattern coordinates(R"(@(-?\d+\.\d+),(-?\d+\.\d+))");
  const auto match = coordinates.find_first(url);
  if (!match) return {};
  return {std::string((*match)[1]), std::string((*match)[2])};
}

}  // namespace ft
