#pragma once
// The searching of an area run: one keyword over a whole area, searched view by view with the
// single search's steps. The area is the one given, or the view that the map service picks for
// the query's location. A view whose feed reaches the service's limit is split into four and each
// quarter searched in turn; the links of all views are de-duplicated by place before any detail
// page is opened, and Max Leads bounds the whole area.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "maps/area_cells.h"
#include "maps/google_maps_scraper.h"
#include "maps/map_area.h"
#include "maps/maps_query.h"

namespace ft {

class MapAreaSearch {
 public:
  struct Totals {
    int cells_searched = 0;
    int cells_failed = 0;  // after the one retry that a cell lost with its browser gets
  };

  // `area` is searched for every query; without one, each query's location is looked up.
  MapAreaSearch(const GoogleMapsScraper& scraper, std::optional<MapArea> area);

  // One query's area, as GoogleMapsScraper::run_each searches a query. Its leads carry the query's
  // keyword, and its location or, when it has none, the area as text. Throws when the area cannot
  // be found or planned, when three cells in a row fail or when no cell could be searched.
  GoogleMapsScraper::SearchEnd search(browser::RecoverableTab& tab, const MapsQuery& query, int max_results,
                                      bool enrich, bool one_of_several);

  // Over every query searched so far.
  const Totals& totals() const { return totals_; }

 private:
  struct PendingCell {
    AreaCell cell;
    int number = 0;  // in the "Cell i/N" lines; 0 until the cell is first searched
  };

  MapArea service_view_area(browser::RecoverableTab& tab, const MapsQuery& query, bool one_of_several) const;
  std::vector<std::string> collect_area(browser::RecoverableTab& tab, const std::string& keyword,
                                        const std::vector<AreaCell>& plan, std::size_t max_results,
                                        bool page_opened_before);
  // Queues the quarters of a cell whose feed was full, unless it is as close as cells go or the
  // plan is full, and says which.
  void split_full_cell(const AreaCell& cell, const std::string& name, std::deque<PendingCell>& pending,
                       std::size_t& planned) const;

  const GoogleMapsScraper& scraper_;
  std::optional<MapArea> area_;
  Totals totals_;
};

}  // namespace ft
