/*
 * Turns the area options into a map job request, first checking which options go together and then
 * what their values hold. gives_an_area is the gate: given_area_search relies on at least one area
 * option being present. The request comes back with cover_area set and its area already planned
 * once.
 */
#include "cli/maps_area_options.h"

#include "core/errors.h"
#include "maps/area_cells.h"
#include "maps/maps_search_url.h"

namespace ft::cli {

bool gives_an_area(const Args& args) { return args.value("area") || args.value("around") || args.value("radius-km"); }

MapsJobRequest given_area_search(const Args& args) {
  const auto box = args.value("area");
  const auto centre = args.value("around");
  const auto radius = args.value("radius-km");
  if (box && centre) throw UsageError("give either --area or --around, not both");
  if (args.flag("cover"))
    throw UsageError("--cover searches the map's view of a location; give it without --area or --around");
  if (args.value("queries")) throw UsageError("--queries combines with --cover, not with --area or --around");
  // Differs when just one of the two is present: --around without --radius-km is refused, and so
  // is the reverse.
  if (centre.has_value() != radius.has_value()) throw UsageError("--around and --radius-km go together");
  if (args.positional.empty() || args.positional.size() > 2) {
    throw UsageError("expected KEYWORD [LOCATION] with --area or --around");
  }
  MapsJobRequest request;
  request.keyword = trim_search_text(args.positional[0]);
  if (args.positional.size() == 2) request.location = trim_search_text(args.positional[1]);
  if (request.keyword.empty()) throw InvalidArgument("Enter a keyword.");
  request.cover_area = true;
  // Without a box, the pairing check and the caller's gives_an_area test mean that centre and
  // radius both hold values.
  request.area = box ? parse_area_box(*box) : area_around(*centre, *radius);
  plan_area_cells(*request.area);  // an area of too many cells is refused now, not once the browser runs
  return request;
}

}  // namespace ft::cli
