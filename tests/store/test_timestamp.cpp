#include <gtest/gtest.h>

#include "store/timestamp.h"

namespace ft {
namespace {

using namespace std::chrono;

TEST(UtcTimestamp, WritesMicrosecondsAndLeavesTheFractionOutAtWholeSeconds) {
  const sys_days day = year{2024} / May / 1;
  struct Case {
    system_clock::time_point time;
    const char* expected;
  };
  const Case cases[] = {
      {day + 9h + 30min + 5s, "2024-05-01T09:30:05+00:00"},
      {day + 9h + 30min + 5s + 1us, "2024-05-01T09:30:05.000001+00:00"},
      {day + 23h + 59min + 59s + 999999us, "2024-05-01T23:59:59.999999+00:00"},
      {sys_days{year{1999} / December / 31}, "1999-12-31T00:00:00+00:00"},
      // Finer than a microsecond is cut, not rounded up into the next second.
      {day + 5s + 999999999ns, "2024-05-01T00:00:05.999999+00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(utc_timestamp(c.time), c.expected);
}

}  // namespace
}  // namespace ft
