#include "maps/map_view.h"

#include <cmath>
#include <numbers>

#include "maps/plain_decimal.h"

namespace ft {

namespace {

// Far beyond any address the service writes; a longer one is not read at all.
constexpr std::size_t LONGEST_ADDRESS = 16 * 1024;
constexpr double TILE_PIXELS = 256;

// The number before the first `end` character of `rest`, which is then left behind that character.
std::optional<double> take_number(std::string_view& rest, char end) {
  const auto at = rest.find(end);
  if (at == std::string_view::npos) return std::nullopt;
  const auto number = parse_plain_decimal(rest.substr(0, at));
  rest.remove_prefix(at + 1);
  return number;
}

}  // namespace

ViewSpan view_span(double latitude, int zoom) {
  const double tiles = TILE_PIXELS * std::ldexp(1.0, zoom);
  return {360.0 * VIEW_HEIGHT_PIXELS * std::cos(latitude * std::numbers::pi / 180.0) / tiles,
          360.0 * VIEW_WIDTH_PIXELS / tiles};
}

std::optional<MapView> parse_map_view(std::string_view url) {
  if (url.size() > LONGEST_ADDRESS) return std::nullopt;
  std::string_view path = url.substr(0, url.find_first_of("?#"));
  const auto at = path.find("/@");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = path.substr(at + 2);
  rest = rest.substr(0, rest.find('/'));
  const auto latitude = take_number(rest, ',');
  const auto longitude = take_number(rest, ',');
  if (rest.starts_with('-') || rest.starts_with('+')) return std::nullopt;  // a zoom has no sign
  const auto zoom = take_number(rest, 'z');
  if (!latitude || !longitude || !zoom || !rest.empty()) return std::nullopt;
  if (std::abs(*latitude) > 90 || std::abs(*longitude) > 180 || *zoom < 0 || *zoom > CLOSEST_SERVICE_ZOOM) {
    return std::nullopt;
  }
  return MapView{*latitude, *longitude, static_cast<int>(std::floor(*zoom))};
}

std::string view_text(const MapView& view) {
  return fixed_decimal(view.latitude, 6) + "," + fixed_decimal(view.longitude, 6) + " zoom " +
         std::to_string(view.zoom);
}

}  // namespace ft
