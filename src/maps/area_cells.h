#pragma once
// How an area run divides its area: cells of one map view each, a cell at the service's listing
// limit split into four, and the address that searches one cell.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "maps/map_area.h"
#include "maps/map_view.h"

namespace ft {

// The most listings one search of the map service shows, however many the view holds.
inline constexpr std::size_t VIEW_LISTING_LIMIT = 120;
// Cells are split no closer than this zoom, a view of a few streets.
inline constexpr int CLOSEST_CELL_ZOOM = 18;
// Cells start no wider than a view at this zoom: further out the service shows a handful of
// prominent listings rather than all it holds, and so short a feed would pass for a done cell.
inline constexpr int WIDEST_CELL_ZOOM = 12;
// The most cells one run plans, splits included.
inline constexpr std::size_t MOST_PLANNED_CELLS = 4096;

struct AreaCell {
  MapArea bounds;
  MapView view;  // centred on the cell, at the closest zoom whose view still covers it

  bool operator==(const AreaCell&) const = default;
};

// The cell of these bounds: its centre, and the largest whole zoom up to CLOSEST_CELL_ZOOM whose
// view there covers the bounds.
AreaCell cell_of(const MapArea& bounds);

// The cells an area run starts from: the area itself when one view at WIDEST_CELL_ZOOM or closer
// covers it, otherwise a grid of equal cells, each covered by one view at that zoom. Throws
// InvalidArgument, with the count and what to do instead, when the grid has more than
// MOST_PLANNED_CELLS cells, or for an area with no extent.
std::vector<AreaCell> plan_area_cells(const MapArea& area);

// The cell's four quarters, south-west, south-east, north-west, north-east; none for a cell at
// CLOSEST_CELL_ZOOM.
std::vector<AreaCell> split_cell(const AreaCell& cell);

}  // namespace ft
