/*
 * Turns cell values into text; a serial that is negative, not finite or too large for a date is
 * written as a plain number instead.
 */
#include "files/cell_text.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace ft {

std::string number_text(double value) {
  // Below 1e15 a whole double fits long long exactly, and the cast also turns -0.0 into "0".
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<long long>(value));
  }
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string date_text(double serial, bool date1904, bool time_only) {
  using namespace std::chrono;
  if (!std::isfinite(serial) || serial < 0 || serial > 2958466) return number_text(serial);
  // Serial 0 is 1899-12-31 in the 1900 system, and that system counts a 29 February 1900 that
  // never was: from serial 61 on, day 0 is 1899-12-30.
  const sys_days epoch =
      date1904 ? sys_days{year{1904} / January / 1}
               : (serial >= 61 ? sys_days{year{1899} / December / 30} : sys_days{year{1899} / December / 31});
  // Rounding to seconds before the split lets a time just short of midnight carry into the next
  // day instead of reading 24:00:00. Serial 45306.4375 gives 45306 days and 37800 seconds, which
  // is 2024-01-15 10:30:00.
  const auto total_seconds = static_cast<long long>(std::llround(serial * 86400.0));
  const auto whole_days = total_seconds / 86400;
  const auto seconds_of_day = total_seconds % 86400;
  char clock[16];
  std::snprintf(clock, sizeof clock, "%02lld:%02lld:%02lld", seconds_of_day / 3600, seconds_of_day / 60 % 60,
                seconds_of_day % 60);
  // The whole days are dropped here: serial 1.5 reads "12:00:00".
  if (time_only) return clock;
  const year_month_day date{epoch + days{whole_days}};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()));
  return seconds_of_day == 0 ? std::string(text) : std::string(text) + " " + clock;
}

}  // namespace ft
