#pragma once
// How long a job has run and, once a few items are done, about how long it has left.
#include <chrono>
#include <cstddef>
#include <string>

namespace ft {

// An estimate from fewer items than this swings too much to be worth showing.
inline constexpr std::size_t ITEMS_BEFORE_ESTIMATE = 3;

// "0:07", "1:12", "1:02:03".
std::string elapsed_text(std::chrono::seconds elapsed);

// "less than a minute left", "about 14 min left", "about 2 h 5 min left".
std::string time_left_text(std::chrono::seconds left);

// "1:12 elapsed · about 14 min left" for done of total items after elapsed: the time left at the
// pace so far, shown once ITEMS_BEFORE_ESTIMATE items are done and while some remain.
std::string elapsed_and_estimate_text(std::size_t done, std::size_t total, std::chrono::seconds elapsed);

}  // namespace ft
