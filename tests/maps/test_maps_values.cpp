/*
 * Pins the values that a maps search is built from or read out of: the query and its URL, the
 * timestamp text, the default delays and the coordinates in a URL. The query and coordinate checks
 * are tables of input and expected output, so a new case is one more row. In the query table the
 * built query feeds the URL builder, so a wrong query fails both expectations.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <utility>

#include "maps/extracted_at.h"
#include "maps/map_coordinates.h"
#include "maps/maps_pacing.h"
#include "maps/maps_search_url.h"

namespace ft {
namespace {

TEST(MapsSearchAddress, JoinsTrimsAndFormEncodesTheQuery) {
  struct Case {
    const char* keyword;
    const char* location;
    const char* query;
    const char* url;
  };
  // The parts are joined with one space and the whole is then trimmed, so inner spaces stay: the
  // plumbers row keeps three before Leeds, and an empty keyword leaves no leading space.
  const Case cases[] = {
      {"SEO agency", "New York", "SEO agency New York", "https://maps.test/maps/search/SEO+agency+New+York"},
      {"  plumbers ", " Leeds\t", "plumbers   Leeds", "https://maps.test/maps/search/plumbers+++Leeds"},
      {"", "Berlin", "Berlin", "https://maps.test/maps/search/Berlin"},
      {"caf\xC3\xA9 & bar/1", "M\xC3\xBCnchen", "caf\xC3\xA9 & bar/1 M\xC3\xBCnchen",
       "https://maps.test/maps/search/caf%C3%A9+%26+bar%2F1+M%C3%BCnchen"},
      {"a_b.c-d~e", "x+y?#", "a_b.c-d~e x+y?#", "https://maps.test/maps/search/a_b.c-d~e+x%2By%3F%23"},
      // No-break and ideographic spaces are whitespace to the trim.
      {"\xC2\xA0"
       "dentist",
       "Tokyo\xE3\x80\x80", "dentist Tokyo", "https://maps.test/maps/search/dentist+Tokyo"},
  };
  for (const auto& c : cases) {
    const std::string query = maps_search_query(c.keyword, c.location);
    EXPECT_EQ(query, c.query) << c.keyword;
    // A space becomes + and é becomes its two UTF-8 bytes, %C3%A9. The slash must turn into %2F,
    // or it would split the path.
    EXPECT_EQ(maps_search_url("https://maps.test", query), c.url) << c.keyword;
  }
}

TEST(MapsExtractedAt, UtcWithMicrosecondsExceptAtWholeSeconds) {
  using namespace std::chrono;
  const sys_seconds base = sys_days{year{2024} / 2 / 29} + hours{23} + minutes{59} + seconds{58};
  EXPECT_EQ(format_extracted_at(base), "2024-02-29T23:59:58");
  EXPECT_EQ(format_extracted_at(base + microseconds{123456}), "2024-02-29T23:59:58.123456");
  EXPECT_EQ(format_extracted_at(base + microseconds{5}), "2024-02-29T23:59:58.000005");
  // 999 ns is under one microsecond and is cut, not rounded up, so no fraction is left to print.
  EXPECT_EQ(format_extracted_at(base + nanoseconds{999}), "2024-02-29T23:59:58");
}

TEST(MapsPacing, ProductDefaults) {
  const MapsPacing pacing;
  EXPECT_EQ(pacing.slow_motion, std::chrono::milliseconds(80));
  EXPECT_EQ(pacing.after_search, std::chrono::milliseconds(8000));
  EXPECT_EQ(pacing.after_listing, std::chrono::milliseconds(5000));
  EXPECT_EQ(pacing.challenge_pause, std::chrono::milliseconds(60000));
  EXPECT_EQ(pacing.random_delay_scale, 1.0);
}

struct CoordinatesCase {
  std::string url;
  // Latitude and longitude as the text found, not converted; two empty strings mean no match.
  std::pair<std::string, std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type.
void PrintTo(const CoordinatesCase& c, std::ostream* out) { *out << '"' << c.url << '"'; }

class ExtractLatLngTest : public ::testing::TestWithParam<CoordinatesCase> {};

// Both numbers need a decimal point, so @40,-74 is passed over for a later @1.25,2.50. A plus
// sign, a space after the comma or a second point as in 40.7.1 gives no match.
TEST_P(ExtractLatLngTest, TakesTheFirstAtLatitudeCommaLongitude) {
  EXPECT_EQ(extract_lat_lng_from_url(GetParam().url), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExtractLatLngTest,
    ::testing::Values(CoordinatesCase{"https://www.google.com/maps/place/Acme/@40.7127753,-74.0059728,17z/data=!3m1",
                                      {"40.7127753", "-74.0059728"}},
                      CoordinatesCase{"/maps/@-33.8688,151.2093", {"-33.8688", "151.2093"}},
                      CoordinatesCase{"@1.5,2.5 then @3.5,4.5", {"1.5", "2.5"}},
                      CoordinatesCase{"@40,-74 and later @1.25,2.50", {"1.25", "2.50"}},
                      CoordinatesCase{"@123.4,567.8", {"123.4", "567.8"}},  // out of range still counts
                      CoordinatesCase{"@\u0664\u0660.\u0665,\u0667\u0664.\u0661",
                                      {"\u0664\u0660.\u0665", "\u0667\u0664.\u0661"}},
                      CoordinatesCase{"\xFF@1.0,2.0", {"1.0", "2.0"}},  // invalid UTF-8 before the match
                      CoordinatesCase{"@40,-74", {"", ""}}, CoordinatesCase{"@+40.1,-74.2", {"", ""}},
                      CoordinatesCase{"@40.1,+74.2", {"", ""}}, CoordinatesCase{"@40.1, -74.2", {"", ""}},
                      CoordinatesCase{"@40.7.1,2.3", {"", ""}}, CoordinatesCase{"40.1,-74.2", {"", ""}},
                      CoordinatesCase{"", {"", ""}}));

}  // namespace
}  // namespace ft
