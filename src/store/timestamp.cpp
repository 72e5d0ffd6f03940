/*
 * Turns a system clock time into UTC text by splitting it into a calendar day and a time of day,
 * with no use of the machine's time zone.
 */
#include "store/timestamp.h"

#include <cstdio>

namespace ft {

std::string utc_timestamp(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  // floor rounds towards the past, so a time before 1970 still gets a time of day counted up from
  // midnight.
  const auto micros = floor<microseconds>(time);
  const auto day = floor<days>(micros);
  const year_month_day date{day};
  const hh_mm_ss clock{micros - day};
  const auto fraction = clock.subseconds().count();

  char text[48];
  int length = std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
                             static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                             static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                             static_cast<int>(clock.seconds().count()));
  // The fraction is padded to six digits: 1500 microseconds become .001500.
  if (fraction != 0) {
    length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), ".%06lld",
                            static_cast<long long>(fraction));
  }
  return std::string(text, static_cast<std::size_t>(length)) + "+00:00";
}

std::string utc_timestamp_now() { return utc_timestamp(std::chrono::system_clock::now()); }

}  // namespace ft
