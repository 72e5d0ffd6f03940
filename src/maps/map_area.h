#pragma once
// The area of an area run: a box of latitudes and longitudes, as the operator gives it (a box, or
// a centre and a radius) or as the map service's view of a location shows it.
#include <string>
#include <string_view>

#include "maps/map_view.h"

namespace ft {

// Areas stay within these latitudes, where the service's map still shows places.
inline constexpr double MOST_AREA_LATITUDE = 85;

struct MapArea {
  double south = 0;
  double west = 0;
  double north = 0;
  double east = 0;

  bool operator==(const MapArea&) const = default;
};

// "SOUTH,WEST,NORTH,EAST" in degrees. Throws InvalidArgument, with what to give instead, for text
// that is not four numbers, south not below north, west not west of east (an area across the
// 180th meridian included), or a latitude beyond +-85 or a longitude beyond +-180.
MapArea parse_area_box(std::string_view text);

// The box around a circle: the centre "LAT,LNG" and the radius in kilometres. Throws
// InvalidArgument for a centre that is not two numbers, a radius that is not a number above 0,
// or a circle that reaches beyond latitude +-85 or longitude +-180.
MapArea area_around(std::string_view centre, std::string_view radius_km);

// The window's one area field: four numbers are a box as parse_area_box reads it, three a centre
// and a radius in kilometres as area_around reads them. Throws InvalidArgument otherwise.
MapArea parse_area_entry(std::string_view text);

// The box as the leads of a run without a location name it: "SOUTH,WEST,NORTH,EAST", each with
// at most six decimals.
std::string area_text(const MapArea& area);

// What a view shows, kept within latitudes +-85 and longitudes +-180.
MapArea area_of_view(const MapView& view);

}  // namespace ft
