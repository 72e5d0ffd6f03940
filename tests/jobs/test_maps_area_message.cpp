/*
 * Pins the closing sentence of a search over map cells, built from the saved count, the cell
 * totals, the two stop flags and an optional number of queries.
 */
#include <gtest/gtest.h>

#include "jobs/maps_job.h"

namespace ft {
namespace {

TEST(MapsAreaMessage, CountsTheCellsTheQueriesAndTheCellsThatCouldNotBeSearched) {
  struct Case {
    int saved;
    // The first number is the cells searched, the second those that could not be: {4, 1} gives
    // "over 4 map cells. 1 map cell could not be searched." A second number of 0 drops that
    // sentence.
    MapAreaSearch::Totals totals;
    bool collection_stopped, extraction_stopped;
    // Empty leaves the queries out of the message; 1 gives the singular "1 query".
    std::optional<int> queries;
    const char* message;
  };
  const Case cases[] = {
      {250, {5, 0}, false, false, {}, "Extraction completed. Saved 250 new leads over 5 map cells."},
      {1, {1, 0}, false, false, {}, "Extraction completed. Saved 1 new lead over 1 map cell."},
      {0,
       {0, 3},
       false,
       false,
       {},
       "Extraction completed. Saved 0 new leads over 0 map cells. 3 map cells could not be searched."},
      {7,
       {4, 1},
       false,
       false,
       {},
       "Extraction completed. Saved 7 new leads over 4 map cells. 1 map cell could not be searched."},
      {20, {2, 0}, false, false, 2, "Extraction completed. Saved 20 new leads over 2 queries and 2 map cells."},
      {3,
       {2, 0},
       true,
       false,
       {},
       "Collection stopped early; all collected listings were processed. Extraction completed. Saved 3 new leads over "
       "2 "
       "map cells."},
      {3,
       {2, 0},
       true,
       true,
       1,
       "Detail extraction stopped early. Extraction completed. Saved 3 new leads over 1 query and 2 map cells."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(maps_area_completed_message(c.saved, c.totals, c.collection_stopped, c.extraction_stopped, c.queries),
              c.message);
  }
}

}  // namespace
}  // namespace ft
