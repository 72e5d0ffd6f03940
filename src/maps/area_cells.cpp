#include "maps/area_cells.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/errors.h"

namespace ft {

namespace {

// A view that falls short of a cell by less than a hundredth of a pixel covers it, so rounding
// and the curve of the map within a cell never cost it a zoom.
constexpr double FIT_TOLERANCE = 1e-5;
constexpr double RADIANS_PER_DEGREE = std::numbers::pi / 180.0;

// How many parts of at most `part` make `extent`.
double parts_needed(double extent, double part) { return std::max(1.0, std::ceil(extent / part - FIT_TOLERANCE)); }

// The latitude halfway between two as the map draws them (Web Mercator, which spreads a view's
// pixels evenly), so that the quarters above and below it fit views one zoom closer alike; the
// middle in degrees would leave the poleward quarters a little too tall for theirs.
double drawn_middle_latitude(double south, double north) {
  const auto drawn = [](double latitude) { return std::asinh(std::tan(latitude * RADIANS_PER_DEGREE)); };
  return std::atan(std::sinh((drawn(south) + drawn(north)) / 2)) / RADIANS_PER_DEGREE;
}

}  // namespace

AreaCell cell_of(const MapArea& bounds) {
  const MapView centre{(bounds.south + bounds.north) / 2, (bounds.west + bounds.east) / 2, 0};
  // The spans halve with each zoom, so the closest covering zoom is the logarithm of how many
  // times the cell fits into a view at zoom 0, in its narrower direction.
  const ViewSpan widest = view_span(centre.latitude, 0);
  const double fits =
      std::min(widest.longitude / (bounds.east - bounds.west), widest.latitude / (bounds.north - bounds.south));
  const double zoom = std::floor(std::log2(fits * (1 + FIT_TOLERANCE)));
  return {bounds,
          {centre.latitude, centre.longitude, static_cast<int>(std::clamp(zoom, 0.0, double{CLOSEST_CELL_ZOOM}))}};
}

std::vector<AreaCell> plan_area_cells(const MapArea& area) {
  if (!(area.south < area.north && area.west < area.east)) {
    throw InvalidArgument(
        "The area has no extent to search; give a box whose south lies below its north and whose "
        "west lies west of its east.");
  }
  const AreaCell whole = cell_of(area);
  if (whole.view.zoom >= WIDEST_CELL_ZOOM) return {whole};
  // The view spans least latitude where the area comes closest to a pole; a cell that fits there
  // fits everywhere.
  const double poleward = std::max(std::abs(area.south), std::abs(area.north));
  const ViewSpan span = view_span(poleward, WIDEST_CELL_ZOOM);
  const double columns = parts_needed(area.east - area.west, span.longitude);
  const double rows = parts_needed(area.north - area.south, span.latitude);
  if (columns * rows > static_cast<double>(MOST_PLANNED_CELLS)) {
    throw InvalidArgument("This area needs " + std::to_string(static_cast<unsigned long long>(columns * rows)) +
                          " map cells, and one run searches at most " + std::to_string(MOST_PLANNED_CELLS) +
                          ". Give a smaller area: a smaller box or radius, or a more precise location.");
  }
  const double width = (area.east - area.west) / columns;
  const double height = (area.north - area.south) / rows;
  std::vector<AreaCell> cells;
  cells.reserve(static_cast<std::size_t>(columns * rows));
  for (int row = 0; row < static_cast<int>(rows); ++row) {
    for (int column = 0; column < static_cast<int>(columns); ++column) {
      const double south = area.south + row * height;
      const double west = area.west + column * width;
      // The last row and column end exactly on the area's edge, whatever the rounding.
      const double north = row + 1 == static_cast<int>(rows) ? area.north : south + height;
      const double east = column + 1 == static_cast<int>(columns) ? area.east : west + width;
      cells.push_back(cell_of({south, west, north, east}));
    }
  }
  return cells;
}

std::vector<AreaCell> split_cell(const AreaCell& cell) {
  if (cell.view.zoom >= CLOSEST_CELL_ZOOM) return {};
  const MapArea& b = cell.bounds;
  const double middle_latitude = drawn_middle_latitude(b.south, b.north);
  const double middle_longitude = (b.west + b.east) / 2;
  return {cell_of({b.south, b.west, middle_latitude, middle_longitude}),
          cell_of({b.south, middle_longitude, middle_latitude, b.east}),
          cell_of({middle_latitude, b.west, b.north, middle_longitude}),
          cell_of({middle_latitude, middle_longitude, b.north, b.east})};
}

}  // namespace ft
