#pragma once
// A view of the map service's map, as its addresses write it ("/@40.712800,-74.006000,13z"):
// the centre and the zoom, and the degrees such a view spans in the run's browser window.
#include <optional>
#include <string>
#include <string_view>

namespace ft {

// The part of the run's 1366 x 850 window that shows the map beside the results feed.
inline constexpr int VIEW_WIDTH_PIXELS = 900;
inline constexpr int VIEW_HEIGHT_PIXELS = 800;
// The closest zoom the service's addresses carry.
inline constexpr int CLOSEST_SERVICE_ZOOM = 21;

struct MapView {
  double latitude = 0;
  double longitude = 0;
  int zoom = 0;

  bool operator==(const MapView&) const = default;
};

// Degrees of latitude and longitude that one view spans.
struct ViewSpan {
  double latitude = 0;
  double longitude = 0;
};

// At zoom z a view spans 360 x 900 / (256 x 2^z) degrees of longitude and
// 360 x 800 x cos(latitude) / (256 x 2^z) degrees of latitude around `latitude`.
ViewSpan view_span(double latitude, int zoom);

// The view in a map address: the first path segment "@LAT,LNG,ZOOMz" (before any "?" or "#"),
// with LAT within +-90, LNG within +-180 and ZOOM from 0 to 21; a fractional zoom is taken as
// the whole zoom below it, whose view shows at least as much. Nothing for an address without one,
// with another shape ("@40.7,-74.0,3000m") or longer than an address of the service can be.
std::optional<MapView> parse_map_view(std::string_view url);

// "LAT,LNG zoom Z" with six decimals, as the area run's log lines name a view.
std::string view_text(const MapView& view);

}  // namespace ft
