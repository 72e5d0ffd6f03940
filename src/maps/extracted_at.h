#pragma once
#include <chrono>
#include <string>

namespace ft {

// A map lead's time stamp: UTC "YYYY-MM-DDTHH:MM:SS.ffffff" without an offset; the point and
// the six digits are left out at a whole second.
std::string format_extracted_at(std::chrono::system_clock::time_point when);

}  // namespace ft
