// A loopback stand-in of the map service holding COUNT businesses (default 1000) over the view it
// picks for "plumber Springfield", for bench/maps_area_cover.sh. Prints its origin and the ideal
// plan's size, then serves until its standard input closes.
#include <iostream>
#include <string>

#include "maps/fixture_map_area.h"

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::stoi(argv[1]) : 1000;
  // At zoom 13 and 40 degrees north the view spans 0.1545 degrees of longitude and 0.1052 of latitude.
  ft::test::FixtureMapArea service(ft::test::businesses_in(39.95, -75.075, 40.05, -74.925, count));
  service.view_for("/maps/search/plumber+Springfield", 40.0, -75.0, 13);
  service.serve();
  // No cell of fewer than 120 listings can hold more than 119, so no plan has fewer cells.
  const auto most_per_cell = ft::test::FixtureMapArea::LISTING_LIMIT - 1;
  std::cout << service.origin() << "\n"
            << "fewest cells: " << (count + most_per_cell - 1) / most_per_cell << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
  }
  std::cout << "view searches: " << service.view_searches() << std::endl;
}
