// The planning of an area run: the area as given or as a view shows it, the cells, their splits
// and the addresses that search them. No browser.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "maps/area_cells.h"
#include "maps/listing_place_key.h"
#include "maps/map_area.h"
#include "maps/map_view.h"
#include "maps/maps_search_url.h"
#include "maps/plain_decimal.h"

namespace ft {
namespace {

// Tolerance in degrees for values that went through arithmetic. Edges that must be carried over
// unchanged are compared with EXPECT_EQ instead.
constexpr double EPSILON = 1e-9;

// Within a hundredth of a pixel.
bool covers(const MapView& view, const MapArea& bounds) {
  // Only sizes are compared: the span is taken at the view's own latitude and its longitude is
  // ignored. That the view is centred on the bounds has to be checked separately.
  const ViewSpan span = view_span(view.latitude, view.zoom);
  // 1e-5 of 900 pixels is 0.009 pixel. Bounds derived from a view can come out a few bits wider
  // than its span, and a strict comparison would then reject the view they came from.
  const double slack = 1 + 1e-5;
  return span.longitude * slack >= bounds.east - bounds.west && span.latitude * slack >= bounds.north - bounds.south;
}

// Square degrees, not ground area. Degrees add up without regard to latitude, so the parts of a
// box sum to the box, which the tiling checks rely on.
double extent(const MapArea& area) { return (area.north - area.south) * (area.east - area.west); }

TEST(PlainDecimal, ReadsOnlyPlainDecimalsAndWritesThemTheSameInEveryLocale) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // An empty pair of braces is an empty optional, meaning refused, and not the number 0. Five
  // digits before the point are read and six are refused; a point needs digits on both sides.
  const Case cases[] = {
      {"40.7128", 40.7128},
      {"-74.006", -74.006},
      {"+13", 13},
      {"0", 0},
      {"12345.5", 12345.5},
      {"123456", {}},
      {"", {}},
      {"-", {}},
      {".5", {}},
      {"5.", {}},
      {"1e3", {}},
      {"inf", {}},
      {"nan", {}},
      {"0x1p3", {}},
      {" 4", {}},
      {"4,5", {}},
      {"--4", {}},
      {"1.0000000000000001", {}},
  };
  // The comparison is exact, so parsing has to give the very double the compiler makes of the same
  // literal.
  for (const auto& c : cases) EXPECT_EQ(parse_plain_decimal(c.text), c.value) << c.text;

  EXPECT_EQ(fixed_decimal(40.7128, 6), "40.712800");
  // A tiny negative number rounds to zero and must lose its sign as well, or one spot would have
  // two spellings, "-0.000000" and "0.000000".
  EXPECT_EQ(fixed_decimal(-0.0000001, 6), "0.000000");
  EXPECT_EQ(short_decimal(-74.0), "-74");
  EXPECT_EQ(short_decimal(40.70), "40.7");
  EXPECT_EQ(short_decimal(0.0000004), "0");
}

TEST(MapView, SpansTheDegreesOfNineHundredByEightHundredPixels) {
  const ViewSpan equator = view_span(0, 0);
  // At zoom 0 the world is 256 pixels wide, so 900 pixels make 1265.625 degrees. The span is not
  // cut to 360; keeping within the map is left to area_of_view.
  EXPECT_NEAR(equator.longitude, 360.0 * 900 / 256, EPSILON);
  EXPECT_NEAR(equator.latitude, 360.0 * 800 / 256, EPSILON);
  // Each zoom halves both; away from the equator the latitude span shrinks with the cosine.
  const ViewSpan far_north = view_span(60, 13);
  EXPECT_NEAR(far_north.longitude, 360.0 * 900 / (256 * 8192.0), EPSILON);
  // The factor 0.5 is the cosine of 60 degrees, and 8192 is 2 to the power 13.
  EXPECT_NEAR(far_north.latitude, 360.0 * 800 * 0.5 / (256 * 8192.0), EPSILON);
}

TEST(MapView, ReadsTheViewOfAnAddressStrictly) {
  struct Case {
    std::string url;
    std::optional<MapView> view;
  };
  // A fractional zoom is cut, not rounded: 13.75 gives 13. Zooms from 0 to 21 pass and 22 does
  // not. After the "z" the address may end or go on with "/", "?" or "#", while another letter, as
  // in "13zz", voids the view.
  const Case cases[] = {
      {"https://maps.test/maps/search/plumber+New+York/@40.6970193,-74.3093325,10z?entry=ttu",
       MapView{40.6970193, -74.3093325, 10}},
      {"https://maps.test/maps/search/plumber/@-33.8688,151.2093,13.75z/data=!3m1!4b1",
       MapView{-33.8688, 151.2093, 13}},
      {"http://127.0.0.1:9/maps/search/x/@0,0,0z", MapView{0, 0, 0}},
      {"http://127.0.0.1:9/maps/search/x/@1.5,2.5,21z#top", MapView{1.5, 2.5, 21}},
      // The first view of the path counts; one in the query does not.
      {"https://maps.test/maps/search/x/@1,2,3z/@4,5,6z", MapView{1, 2, 3}},
      {"https://maps.test/maps/search/x?at=/@1,2,3z", std::nullopt},
      {"https://maps.test/maps/search/plumber+New+York", std::nullopt},
      {"https://maps.test/maps/search/x/@40.7,-74.0,3000m/data=!3m1", std::nullopt},
      {"https://maps.test/maps/search/x/@40.7,-74.0z", std::nullopt},
      {"https://maps.test/maps/search/x/@40.7,-74.0,13", std::nullopt},
      {"https://maps.test/maps/search/x/@40.7,-74.0,13zz", std::nullopt},
      {"https://maps.test/maps/search/x/@40.7,-74.0,-1z", std::nullopt},
      {"https://maps.test/maps/search/x/@40.7,-74.0,+3z", std::nullopt},
      {"https://maps.test/maps/search/x/@40.7,-74.0,22z", std::nullopt},
      {"https://maps.test/maps/search/x/@90.5,0,3z", std::nullopt},
      {"https://maps.test/maps/search/x/@0,180.1,3z", std::nullopt},
      {"https://maps.test/maps/search/x/@1e1,0,3z", std::nullopt},
      {"https://maps.test/maps/search/x/@,,z", std::nullopt},
      {"https://maps.test/maps/search/x/@40.7,-74.0,13z" + std::string(20000, 'a'), std::nullopt},
  };
  // The last address is over 20,000 characters long, so a failure prints only its beginning.
  for (const auto& c : cases) EXPECT_EQ(parse_map_view(c.url), c.view) << c.url.substr(0, 120);
}

TEST(MapArea, ReadsABoxOrACircleAndRefusesBadOnesWithWhatToGive) {
  EXPECT_EQ(parse_area_box(" 40.70, -74.02 ,40.88,-73.90 "), (MapArea{40.70, -74.02, 40.88, -73.90}));
  // A radius of one degree's length at the equator reaches one degree each way.
  const MapArea circle = area_around("0,10", "111.194926645");
  EXPECT_NEAR(circle.south, -1, 1e-6);
  EXPECT_NEAR(circle.north, 1, 1e-6);
  EXPECT_NEAR(circle.west, 9, 1e-6);
  EXPECT_NEAR(circle.east, 11, 1e-6);
  // Further north a kilometre is more degrees of longitude.
  const MapArea north = area_around("60,10", "111.194926645");
  // The cosine of 60 degrees is 0.5, so the radius reaches two degrees each way, from 8 to 12. The
  // cosine belongs to the centre: taken at the northern edge, 61 degrees, the width would be about
  // 4.13.
  EXPECT_NEAR(north.east - north.west, 4, 1e-6);
  EXPECT_EQ(parse_area_entry("40.70,-74.02,40.88,-73.90"), (MapArea{40.70, -74.02, 40.88, -73.90}));
  // The count of numbers picks the form: four are a box, three are a centre and a radius. Both
  // routes must give identical doubles.
  EXPECT_EQ(parse_area_entry("0, 10, 111.194926645"), circle);

  struct Refusal {
    const char* box;     // for parse_area_box, or nullptr
    const char* centre;  // for area_around with radius
    const char* radius;
    const char* message_part;
  };
  // A box without height is refused like an inverted one. Circles are also checked after they are
  // widened: 50 km is about 0.45 degrees, which takes 84.9 past 85, and 5 km takes 179.99 past
  // 180, as an area does not wrap round the map.
  const Refusal refusals[] = {
      {"40.88,-74.02,40.70,-73.90", nullptr, nullptr, "south must lie below its north"},
      {"40.70,-74.02,40.70,-73.90", nullptr, nullptr, "south must lie below its north"},
      {"40.70,-73.90,40.88,-74.02", nullptr, nullptr, "west must lie west of its east"},
      {"40.70,-74.02,40.88", nullptr, nullptr, "four numbers: south,west,north,east"},
      {"40.70,-74.02,40.88,-73.90,1", nullptr, nullptr, "four numbers"},
      {"north,-74.02,40.88,-73.90", nullptr, nullptr, "four numbers"},
      {"40.70;-74.02;40.88;-73.90", nullptr, nullptr, "four numbers"},
      {"", nullptr, nullptr, "four numbers"},
      {"84,0,86,1", nullptr, nullptr, "beyond latitude 85"},
      {"-86,0,-84,1", nullptr, nullptr, "beyond latitude 85"},
      {"0,-181,1,1", nullptr, nullptr, "beyond longitude 180"},
      {nullptr, "40.7,-74.0", "0", "radius as a number of kilometres above 0"},
      {nullptr, "40.7,-74.0", "-2", "above 0"},
      {nullptr, "40.7,-74.0", "five", "above 0"},
      {nullptr, "40.7,-74.0", "", "above 0"},
      {nullptr, "40.7", "5", "two numbers: latitude,longitude"},
      {nullptr, "north,west", "5", "two numbers"},
      {nullptr, "86,0", "5", "within latitude 85"},
      {nullptr, "84.9,0", "50", "beyond latitude 85"},
      {nullptr, "0,179.99", "5", "beyond longitude 180"},
  };
  for (const auto& r : refusals) {
    // A row fills either the box or the centre and radius. The box has to be tested first, because
    // a std::string cannot be built from nullptr.
    const std::string what = r.box ? r.box : std::string(r.centre) + " r " + r.radius;
    try {
      if (r.box) {
        parse_area_box(r.box);
      } else {
        area_around(r.centre, r.radius);
      }
      // This failure does not end the test, so the remaining rows still run.
      ADD_FAILURE() << "accepted " << what;
    } catch (const InvalidArgument& error) {
      EXPECT_NE(std::string(error.what()).find(r.message_part), std::string::npos) << what << ": " << error.what();
    }
  }
  // Two numbers fit neither form. Three are taken as a circle, whose radius of 0 is then refused.
  EXPECT_THROW(parse_area_entry("40.7,-74.0"), InvalidArgument);
  EXPECT_THROW(parse_area_entry("40.7,-74.0,0"), InvalidArgument);
}

TEST(MapArea, WritesTheBoxAsTextAndKeepsAViewWithinTheMap) {
  EXPECT_EQ(area_text({40.70, -74.02, 40.88, -73.90}), "40.7,-74.02,40.88,-73.9");
  const MapArea shown = area_of_view({40, -74, 10});
  const ViewSpan span = view_span(40, 10);
  EXPECT_NEAR(shown.north - shown.south, span.latitude, EPSILON);
  EXPECT_NEAR(shown.east - shown.west, span.longitude, EPSILON);
  // At zoom 8 the view is about 4.94 degrees wide and, this far north, 0.39 high. Unclamped it
  // would reach 182.37 east and 85.1 north, so both edges must land exactly on the limits.
  const MapArea at_the_edge = area_of_view({84.9, 179.9, 8});
  EXPECT_EQ(at_the_edge.north, MOST_AREA_LATITUDE);
  EXPECT_EQ(at_the_edge.east, 180);
}

TEST(AreaCells, ACellTakesTheClosestZoomWhoseViewStillCoversIt) {
  // Either side can decide the zoom. The first box is 0.18 degrees high, which fits the 0.208 of
  // zoom 12 but not half of it; the third is 0.3 wide against 0.309. The fourth, 0.5 wide, needs
  // zoom 11, so cell_of may go wider than WIDEST_CELL_ZOOM.
  const MapArea cells[] = {{40.70, -74.02, 40.88, -73.90},
                           {0, 0, 0.001, 0.001},
                           {-34, 151, -33.9, 151.3},
                           {60, 10, 60.01, 10.5},
                           {0, 0, 1e-7, 1e-7}};
  for (const MapArea& bounds : cells) {
    const AreaCell cell = cell_of(bounds);
    EXPECT_NEAR(cell.view.latitude, (bounds.south + bounds.north) / 2, EPSILON);
    EXPECT_NEAR(cell.view.longitude, (bounds.west + bounds.east) / 2, EPSILON);
    EXPECT_TRUE(covers(cell.view, bounds)) << area_text(bounds);
    EXPECT_LE(cell.view.zoom, CLOSEST_CELL_ZOOM);
    // At the closest zoom the limit may have decided rather than the size, so one zoom further in
    // could still cover the cell and proves nothing.
    if (cell.view.zoom < CLOSEST_CELL_ZOOM) {
      EXPECT_FALSE(covers({cell.view.latitude, cell.view.longitude, cell.view.zoom + 1}, bounds)) << area_text(bounds);
    }
  }
  EXPECT_EQ(cell_of({0, 0, 1e-7, 1e-7}).view.zoom, CLOSEST_CELL_ZOOM);
}

TEST(AreaCells, TheServicesOwnViewIsOneCellAtItsOwnZoom) {
  for (const MapView& view :
       {MapView{40.7128, -74.006, 13}, MapView{-33.8688, 151.2093, 12}, MapView{51.5, -0.12, 16}, MapView{0, 0, 18}}) {
    const auto cells = plan_area_cells(area_of_view(view));
    // Has to be an ASSERT: the lines below read cells[0], which must not happen on an empty plan.
    ASSERT_EQ(cells.size(), 1u) << view_text(view);
    EXPECT_EQ(cells[0].view.zoom, view.zoom);
    EXPECT_NEAR(cells[0].view.latitude, view.latitude, EPSILON);
    EXPECT_NEAR(cells[0].view.longitude, view.longitude, EPSILON);
  }
}

TEST(AreaCells, AWideAreaIsAGridOfViewsThatTileItExactly) {
  const MapArea area{40.50, -74.30, 40.95, -73.70};
  const auto cells = plan_area_cells(area);
  // At zoom 12 a view spans 0.309 degrees of longitude and, at 40.95 degrees north, 0.207 of latitude.
  ASSERT_EQ(cells.size(), 2u * 3u);
  double covered = 0;
  for (const AreaCell& cell : cells) {
    EXPECT_EQ(cell.view.zoom, WIDEST_CELL_ZOOM) << view_text(cell.view);
    EXPECT_TRUE(covers(cell.view, cell.bounds)) << view_text(cell.view);
    EXPECT_GE(cell.bounds.south, area.south);
    EXPECT_LE(cell.bounds.north, area.north);
    EXPECT_GE(cell.bounds.west, area.west);
    EXPECT_LE(cell.bounds.east, area.east);
    covered += extent(cell.bounds);
  }
  // A gap would lower this sum and an overlap would raise it.
  EXPECT_NEAR(covered, extent(area), 1e-12);
  // The plan starts at the south-west corner and ends at the north-east one, and the outer edges
  // are the area's own doubles, not recomputed ones.
  EXPECT_EQ(cells.front().bounds.south, area.south);
  EXPECT_EQ(cells.front().bounds.west, area.west);
  EXPECT_EQ(cells.back().bounds.north, area.north);
  EXPECT_EQ(cells.back().bounds.east, area.east);

  // Past 4,096 cells the plan is refused with its count.
  try {
    // 20 degrees over 0.309 gives 65 columns. At 45 degrees north a view is 0.194 high, so 15
    // degrees take 78 rows, and 65 times 78 is 5070.
    plan_area_cells({30, -100, 45, -80});
    ADD_FAILURE() << "a plan of thousands of cells was accepted";
  } catch (const InvalidArgument& error) {
    EXPECT_EQ(std::string(error.what()),
              "This area needs 5070 map cells, and one run searches at most 4096. Give a smaller area: a smaller box "
              "or radius, or a more precise location.");
  }
  // A MapArea can be filled in without the parser, so the plan itself has to refuse one without
  // height.
  EXPECT_THROW(plan_area_cells({1, 0, 1, 1}), InvalidArgument);
}

// Every quarter, also the poleward ones far north and south, fits a view one zoom closer.
TEST(AreaCells, ASplitGivesFourQuartersOneZoomCloserDownToZoomEighteen) {
  for (const MapView& view : {MapView{40.7128, -74.006, 12}, MapView{-33.8688, 151.2093, 13}, MapView{84.2, 10, 12},
                              MapView{-84.2, 10, 12}, MapView{0.01, 0, 12}}) {
    SCOPED_TRACE(view_text(view));
    std::vector<AreaCell> cells = plan_area_cells(area_of_view(view));
    ASSERT_EQ(cells.size(), 1u);
    for (int zoom = view.zoom + 1; zoom <= CLOSEST_CELL_ZOOM; ++zoom) {
      std::vector<AreaCell> next;
      for (const AreaCell& cell : cells) {
        const auto quarters = split_cell(cell);
        ASSERT_EQ(quarters.size(), 4u);
        double covered = 0;
        for (const AreaCell& quarter : quarters) {
          EXPECT_EQ(quarter.view.zoom, zoom);
          // A view gets lower towards the pole. Cut at mid-height, the poleward quarter at 84.2
          // degrees would be about 0.1 percent too tall for its view, far more than covers allows,
          // so the cut has to lie nearer the pole.
          EXPECT_TRUE(covers(quarter.view, quarter.bounds));
          covered += extent(quarter.bounds);
        }
        // The tolerance is relative because extents shrink about fourfold with each zoom.
        EXPECT_NEAR(covered, extent(cell.bounds), extent(cell.bounds) * 1e-9);
        EXPECT_EQ(quarters[0].bounds.south, cell.bounds.south);
        EXPECT_EQ(quarters[0].bounds.west, cell.bounds.west);
        EXPECT_EQ(quarters[3].bounds.north, cell.bounds.north);
        EXPECT_EQ(quarters[3].bounds.east, cell.bounds.east);
        // The quarters share the very same double as their edge, so no sliver is left between
        // them. The first is the south-west quarter and the last the north-east one.
        EXPECT_EQ(quarters[0].bounds.north, quarters[3].bounds.south);
        // The outermost quarters are split further; the others only as far as zoom 14, to stay quick.
        next.push_back(quarters[0]);
        // From zoom 12 this keeps 4, then 16 cells, and from there doubles to 256 at zoom 18,
        // where keeping all four quarters would give 4096.
        if (zoom <= 14) next.insert(next.end(), quarters.begin() + 1, quarters.end() - 1);
        next.push_back(quarters[3]);
      }
      cells = std::move(next);
    }
    // An empty result is how split_cell says that a cell is already at the closest zoom.
    for (const AreaCell& cell : cells) EXPECT_TRUE(split_cell(cell).empty());
  }
}

TEST(AreaCells, AViewIsSearchedByItsCentreAndWholeZoom) {
  // The query is encoded byte by byte from UTF-8, with "+" for a space, and an ampersand is
  // escaped so that it stays part of the search text.
  EXPECT_EQ(maps_view_search_url("https://maps.test", "caf\xC3\xA9 & bar", {40.7128, -74.006, 13}),
            "https://maps.test/maps/search/caf%C3%A9+%26+bar/@40.712800,-74.006000,13z");
  EXPECT_EQ(maps_view_search_url("http://127.0.0.1:9", "plumber", {-0.0000001, 151.20930049, 18}),
            "http://127.0.0.1:9/maps/search/plumber/@0.000000,151.209300,18z");
  // What the run writes, it reads back.
  EXPECT_EQ(parse_map_view(maps_view_search_url("https://maps.test", "x", {-33.868821, 151.209296, 17})),
            (MapView{-33.868821, 151.209296, 17}));
}

TEST(ListingPlaceKey, OneListingIsOnePlaceWhateverTheSearchAddedToItsAddress) {
  // The key keeps the address up to the first "?", "&" or "#". The data part has to stay, since
  // the two places compared last differ only there and share their name.
  const std::string place = "https://maps.test/maps/place/Corner+Books/data=!4m7!3m6!1s0x1:0x2";
  EXPECT_EQ(listing_place_key(place + "?authuser=0&hl=en&rclk=1"), place);
  EXPECT_EQ(listing_place_key(place + "&cell=4"), place);
  EXPECT_EQ(listing_place_key(place + "#reviews"), place);
  EXPECT_EQ(listing_place_key(place), place);
  EXPECT_NE(listing_place_key(place),
            listing_place_key("https://maps.test/maps/place/Corner+Books/data=!4m7!3m6!1s0x3:0x4"));
}

}  // namespace
}  // namespace ft
