/*
 * Turns an area into a list of map views and searches one keyword in them, one view after another,
 * through the scraper. search settles the area and plans its cells, collect_area gathers the
 * listing links from a queue of cells, and the scraper's extract_listings gets those links last.
 * split_full_cell adds to the end of the same queue while collect_area is still working it off.
 * The queue, the links and the known places last for one call, while totals_ carries on from one
 * search to the next.
 */
#include "maps/map_area_search.h"

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <unordered_set>

#include "browser/recoverable_tab.h"
#include "maps/listing_place_key.h"
#include "maps/maps_search_url.h"

namespace ft {

namespace {

// So many failures in a row say the service or the browser is gone, not one unlucky view.
constexpr int FAILED_CELLS_THAT_END_A_RUN = 3;

std::string counted(std::size_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace

// The scraper is held by reference, so it must outlive this object.
MapAreaSearch::MapAreaSearch(const GoogleMapsScraper& scraper, std::optional<MapArea> area)
    : scraper_(scraper), area_(area) {}

GoogleMapsScraper::SearchEnd MapAreaSearch::search(browser::RecoverableTab& tab, const MapsQuery& query,
                                                   int max_results, bool enrich, bool one_of_several) {
  const MapArea area = area_ ? *area_ : service_view_area(tab, query, one_of_several);
  const std::vector<AreaCell> plan = plan_area_cells(area);
  scraper_.callbacks().log("Covering the area " + area_text(area) + ": " + counted(plan.size(), "map cell") +
                           " planned.");
  // !area_ says that looking up the area has already opened a page, so even the first cell waits.
  // A negative max_results becomes 0 before the cast, which would otherwise make -1 a huge limit.
  const auto links = collect_area(tab, query.keyword, plan, static_cast<std::size_t>(std::max(max_results, 0)), !area_);
  const std::string location = query.location.empty() ? area_text(area) : query.location;
  return scraper_.extract_listings(tab, links, query.keyword, location, max_results, enrich);
}

MapArea MapAreaSearch::service_view_area(browser::RecoverableTab& tab, const MapsQuery& query,
                                         bool one_of_several) const {
  const std::string query_text = maps_search_query(query.keyword, query.location);
  scraper_.callbacks().log("Opening Google Maps search directly: " + query_text);
  scraper_.open_results(tab.page(), maps_search_url(scraper_.options().origin, query_text), one_of_several);
  // The view is read from the address the page has after the search, as the address that was sent
  // names none.
  const auto view = parse_map_view(tab.page().url());
  if (!view) {
    throw std::runtime_error("The map service showed no map view for \"" + query_text +
                             "\" (its address names no @LAT,LNG,ZOOMz), so the area to cover is not known. Give "
                             "the area as a box or as a centre and a radius instead.");
  }
  scraper_.callbacks().log("The map shows " + query_text + " at " + view_text(*view) + ".");
  return area_of_view(*view);
}

std::vector<std::string> MapAreaSearch::collect_area(browser::RecoverableTab& tab, const std::string& keyword,
                                                     const std::vector<AreaCell>& plan, std::size_t max_results,
                                                     bool page_opened_before) {
  const auto& log = scraper_.callbacks().log;
  // A work list rather than recursion: splits join the end, so the area is covered level by level.
  std::deque<PendingCell> pending;
  for (const AreaCell& cell : plan) pending.push_back({cell});
  std::size_t planned = plan.size();
  int numbered = 0;
  std::vector<std::string> links;
  std::unordered_set<std::string> places;
  int searched = 0;
  int failed_in_a_row = 0;
  std::string last_failure;
  bool page_opened = page_opened_before;
  while (!pending.empty() && !scraper_.callbacks().stopped()) {
    if (links.size() >= max_results) {
      log("Max Leads reached with " + counted(links.size(), "listing") + "; no further map cell is searched.");
      break;
    }
    PendingCell next = pending.front();
    pending.pop_front();
    // A cell put back after its browser was lost keeps its number, so a number other than 0 marks
    // the second try and the log names it as before.
    const bool retry = next.number != 0;
    if (!retry) next.number = ++numbered;
    const std::string name = "Cell " + std::to_string(next.number) + "/" + std::to_string(planned);
    if (page_opened) scraper_.random_delay(2.0, 4.0);
    page_opened = true;
    // The check at the top of the loop has ruled out a full list, so the subtraction cannot wrap:
    // with 45 links of 50, at most 5 more are asked for.
    const std::size_t wanted = std::min(VIEW_LISTING_LIMIT, max_results - links.size());
    std::vector<std::string> found;
    try {
      const std::string url = maps_view_search_url(scraper_.options().origin, keyword, next.cell.view);
      scraper_.open_results(tab.page(), url, true);
      found = scraper_.collect_links(tab.page(), static_cast<int>(wanted));
    } catch (const std::exception& error) {
      last_failure = error.what();
      log(name + " failed: " + last_failure);
      if (tab.lost()) {
        scraper_.recover(tab);
        // Lost with its browser, the cell said nothing about itself: it is searched once more.
        if (!retry) {
          // Put at the front with its number set, the cell comes next in the recovered tab. The
          // continue skips both failure counts, so this first loss is not counted.
          pending.push_front(next);
          continue;
        }
      }
      ++totals_.cells_failed;
      if (++failed_in_a_row >= FAILED_CELLS_THAT_END_A_RUN) {
        throw std::runtime_error(std::to_string(FAILED_CELLS_THAT_END_A_RUN) +
                                 " map cells in a row could not be searched, so the run ends here. The last "
                                 "failure: " +
                                 last_failure);
      }
      continue;
    }
    failed_in_a_row = 0;
    ++searched;
    ++totals_.cells_searched;
    log(name + " (" + view_text(next.cell.view) + "): " + counted(found.size(), "listing"));
    for (std::string& link : found) {
      // The limit is tested before the insert, so a link beyond it marks no place as known; of
      // several links with one key, the first is kept.
      if (links.size() < max_results && places.insert(listing_place_key(link)).second) links.push_back(std::move(link));
    }
    // A feed that filled all it was asked for may hold more than one view shows.
    if (found.size() >= wanted && links.size() < max_results && !scraper_.callbacks().stopped()) {
      split_full_cell(next.cell, name, pending, planned);
    }
  }
  // Reached with one or two failures, too few to end the run inside the loop. A stop before the
  // first cell leaves last_failure empty and returns no links without an error.
  if (searched == 0 && !last_failure.empty()) {
    throw std::runtime_error("No map cell could be searched. The last failure: " + last_failure);
  }
  return links;
}

void MapAreaSearch::split_full_cell(const AreaCell& cell, const std::string& name, std::deque<PendingCell>& pending,
                                    std::size_t& planned) const {
  const auto& log = scraper_.callbacks().log;
  const auto quarters = split_cell(cell);
  if (quarters.empty()) {
    log(name + " may hold more listings than one view shows, but at zoom " + std::to_string(CLOSEST_CELL_ZOOM) +
        " it is not split further.");
  } else if (planned + quarters.size() > MOST_PLANNED_CELLS) {
    // The split cell stays in the count and its quarters are added, so a plan of 1 becomes 5.
    // Testing the sum queues all the quarters or none.
    log(name + " may hold more listings than one view shows, but the run has planned the " +
        std::to_string(MOST_PLANNED_CELLS) + " map cells it searches at most, so it is not split.");
  } else {
    planned += quarters.size();
    for (const AreaCell& quarter : quarters) pending.push_back({quarter});
    log(name + " may hold more listings than one view shows: split into " + std::to_string(quarters.size()) +
        " cells at zoom " + std::to_string(quarters.front().view.zoom) + ".");
  }
}

}  // namespace ft
