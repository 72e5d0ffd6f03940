/*
 * Turns operator text or a map view into a box of degrees. Text is split into numbers first, and
 * their count decides the form: four make a box, three a centre and a radius. Both forms pass
 * through checked(), which refuses a box that is inverted or out of range, whereas a view is
 * clamped to the limits instead.
 */
#include "maps/map_area.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "core/errors.h"
#include "core/unicode_text.h"
#include "maps/plain_decimal.h"

namespace ft {

namespace {

// About 111.19 km, the length of one degree on a circle of radius 6371 km.
constexpr double KILOMETRES_PER_DEGREE = 6371.0 * std::numbers::pi / 180.0;
constexpr const char* BOX_FORM =
    "Give the area as four numbers: south,west,north,east in degrees (for example 40.70,-74.02,40.88,-73.90).";
constexpr const char* CENTRE_FORM =
    "Give the centre as two numbers: latitude,longitude in degrees (for example 40.7128,-74.0060).";

// The numbers of a comma-separated list, each trimmed; nothing when any part is not a number.
std::optional<std::vector<double>> numbers_of(std::string_view text) {
  std::vector<double> numbers;
  for (std::size_t start = 0;;) {
    const auto comma = text.find(',', start);
    // For the last part the count is npos, which takes the rest of the text.
    const auto part = unicode_text::trim(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
    const auto number = parse_plain_decimal(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
    if (comma == std::string_view::npos) return numbers;
    start = comma + 1;
  }
}

MapArea checked(const MapArea& area, const char* what_to_give) {
  const auto refuse = [&](const std::string& reason) { throw InvalidArgument(reason + " " + what_to_give); };
  if (area.south >= area.north) refuse("The area's south must lie below its north.");
  // A box from 170 to -170 is refused here, as 170 is not below -170.
  if (area.west >= area.east) {
    refuse("The area's west must lie west of its east; an area across the 180th meridian is searched as two areas.");
  }
  // Exactly 85 is allowed, on either side.
  if (area.south < -MOST_AREA_LATITUDE || area.north > MOST_AREA_LATITUDE) {
    refuse("The area reaches beyond latitude 85, where the map shows no places to search.");
  }
  if (area.west < -180 || area.east > 180) refuse("The area reaches beyond longitude 180.");
  return area;
}

}  // namespace

MapArea parse_area_box(std::string_view text) {
  const auto numbers = numbers_of(text);
  if (!numbers || numbers->size() != 4) throw InvalidArgument(BOX_FORM);
  return checked({(*numbers)[0], (*numbers)[1], (*numbers)[2], (*numbers)[3]}, BOX_FORM);
}

MapArea area_around(std::string_view centre, std::string_view radius_km) {
  const auto numbers = numbers_of(centre);
  if (!numbers || numbers->size() != 2) throw InvalidArgument(CENTRE_FORM);
  const auto radius = parse_plain_decimal(unicode_text::trim(radius_km));
  if (!radius || *radius <= 0) {
    throw InvalidArgument("Give the radius as a number of kilometres above 0 (for example 5 or 2.5).");
  }
  const double latitude = (*numbers)[0];
  const double longitude = (*numbers)[1];
  // Latitude 85 itself is refused, as any radius would reach past it. This also keeps the cosine
  // below well away from zero.
  if (std::abs(latitude) >= MOST_AREA_LATITUDE || std::abs(longitude) > 180) {
    throw InvalidArgument("The centre must lie within latitude 85 and longitude 180. " + std::string(CENTRE_FORM));
  }
  const double latitude_reach = *radius / KILOMETRES_PER_DEGREE;
  // Degrees of longitude shrink towards the poles, so more are needed: 5 km at latitude 60 is
  // about 0.045 degrees of latitude but 0.090 of longitude.
  const double longitude_reach = latitude_reach / std::cos(latitude * std::numbers::pi / 180.0);
  // A centre within the limits can still give a box beyond them: 5 km around latitude 84.99
  // reaches about 85.03.
  return checked(
      {latitude - latitude_reach, longitude - longitude_reach, latitude + latitude_reach, longitude + longitude_reach},
      "Give a smaller radius.");
}

MapArea parse_area_entry(std::string_view text) {
  const auto numbers = numbers_of(text);
  if (numbers && numbers->size() == 3) {
    // Three numbers mean two commas, so one is found: "40.7128,-74.0060,5" splits into
    // "40.7128,-74.0060" and "5".
    const auto last_comma = text.rfind(',');
    return area_around(text.substr(0, last_comma), text.substr(last_comma + 1));
  }
  if (numbers && numbers->size() == 4) return parse_area_box(text);
  throw InvalidArgument(
      "Give the area as south,west,north,east (for example 40.70,-74.02,40.88,-73.90), or as a centre and a radius "
      "in kilometres: latitude,longitude,radius (for example 40.7128,-74.0060,5).");
}

// Uses the order that parse_area_box reads.
std::string area_text(const MapArea& area) {
  return short_decimal(area.south) + "," + short_decimal(area.west) + "," + short_decimal(area.north) + "," +
         short_decimal(area.east);
}

MapArea area_of_view(const MapView& view) {
  const ViewSpan span = view_span(view.latitude, view.zoom);
  // Half the span lies on each side of the centre: a span of 4 degrees around latitude 84 gives 82
  // to 85, not 86.
  return {std::max(view.latitude - span.latitude / 2, -MOST_AREA_LATITUDE),
          std::max(view.longitude - span.longitude / 2, -180.0),
          std::min(view.latitude + span.latitude / 2, MOST_AREA_LATITUDE),
          std::min(view.longitude + span.longitude / 2, 180.0)};
}

}  // namespace ft
