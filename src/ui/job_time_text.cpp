/*
 * Formats whole seconds as running time and as a rounded estimate, which assumes the remaining
 * items take as long on average as the finished ones.
 */
#include "ui/job_time_text.h"

#include <algorithm>
#include <cstdio>

namespace ft {

namespace {

constexpr const char* SEPARATOR = " \u00B7 ";

std::string two_digits(long long value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02lld", value);
  return text;
}

}  // namespace

std::string elapsed_text(std::chrono::seconds elapsed) {
  // A negative time counts as zero and reads "0:00".
  const long long total = std::max<long long>(0, elapsed.count());
  const long long hours = total / 3600;
  const long long minutes = total / 60 % 60;
  const std::string seconds = two_digits(total % 60);
  if (hours == 0) return std::to_string(minutes) + ":" + seconds;
  return std::to_string(hours) + ":" + two_digits(minutes) + ":" + seconds;
}

std::string time_left_text(std::chrono::seconds left) {
  if (left.count() < 60) return "less than a minute left";
  // Rounds to the nearest minute: 89 seconds give 1 and 90 give 2. From 3570 seconds on, the
  // result is 60 or more and takes the hour form, "about 1 h 0 min left".
  const long long minutes = (left.count() + 30) / 60;
  if (minutes < 60) return "about " + std::to_string(minutes) + " min left";
  return "about " + std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min left";
}

std::string elapsed_and_estimate_text(std::size_t done, std::size_t total, std::chrono::seconds elapsed) {
  std::string text = elapsed_text(elapsed) + " elapsed";
  // The check also keeps the division from a zero done and the subtraction from wrapping. With 3
  // of 10 done after 60 seconds, an item takes 20, so 140 are left: "about 2 min left".
  if (done >= ITEMS_BEFORE_ESTIMATE && done < total) {
    const double seconds_per_item = static_cast<double>(elapsed.count()) / static_cast<double>(done);
    const auto left =
        std::chrono::seconds(static_cast<long long>(seconds_per_item * static_cast<double>(total - done)));
    text += SEPARATOR + time_left_text(left);
  }
  return text;
}

}  // namespace ft
