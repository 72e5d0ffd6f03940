// A loopback stand-in of the map service for bench/maps_queries_resume.sh: QUERIES searches
// ("shop Town1" ... ), each with LISTINGS listings of its own (defaults 30 and 4). Prints its
// origin, then serves until its standard input closes, and then how often each search was asked.
#include <iostream>
#include <map>
#include <string>

#include "maps/fixture_map_service.h"

int main(int argc, char** argv) {
  const int queries = argc > 1 ? std::stoi(argv[1]) : 30;
  const int listings = argc > 2 ? std::stoi(argv[2]) : 4;
  ft::test::FixtureMapService service;
  for (int query = 1; query <= queries; ++query) {
    const std::string town = "Town" + std::to_string(query);
    std::vector<std::string> links;
    for (int listing = 1; listing <= listings; ++listing) {
      const std::string name = town + "Shop" + std::to_string(listing);
      links.push_back("/maps/place/" + name + "/@1,2");
      // Every field the scraper reads is there, so it waits for none.
      service.place(name, ft::test::listing_page(name, "http://127.0.0.1:9/" + name,
                                                 "+1 555 " + std::to_string(query * 100 + listing)));
    }
    service.search_results_for("/maps/search/shop+" + town, {links});
  }
  service.serve_places();
  std::cout << service.origin() << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
  }
  std::map<std::string, int> asked;
  for (const auto& search : service.searches()) ++asked[search];
  for (const auto& [search, times] : asked) std::cout << "searched " << times << " " << search << "\n";
  std::cout.flush();
}
