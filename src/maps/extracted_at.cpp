/*
 * Formats a time as a UTC stamp in ISO 8601 style, adding six fractional digits only when the
 * microseconds are not zero.
 */
#include "maps/extracted_at.h"

#include <cstdio>
#include <ctime>

namespace ft {

std::string format_extracted_at(std::chrono::system_clock::time_point when) {
  const auto micros = std::chrono::time_point_cast<std::chrono::microseconds>(when);
  // Floor keeps the fraction from going negative before 1970: a quarter second before the epoch
  // becomes second -1 plus 750000 microseconds.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(micros);
  const auto fraction = (micros - seconds).count();
  const std::time_t as_time_t = std::chrono::system_clock::to_time_t(seconds);
  std::tm utc{};
  ::gmtime_r(&as_time_t, &utc);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec);
  std::string stamp(text);
  if (fraction != 0) {
    std::snprintf(text, sizeof text, ".%06lld", static_cast<long long>(fraction));
    stamp += text;
  }
  return stamp;
}

}  // namespace ft
