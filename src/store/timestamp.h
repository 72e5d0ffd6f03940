#pragma once
#include <chrono>
#include <string>

namespace ft {

// UTC in ISO 8601 extended form with microseconds and "+00:00"; at a whole second the fraction
// is left out (2024-05-01T09:30:05+00:00).
std::string utc_timestamp(std::chrono::system_clock::time_point time);
std::string utc_timestamp_now();

}  // namespace ft
