#pragma once
// The item counts in a job's own progress lines ("Extracting 3/10", "Scanning 24/300: https://...").
#include <cstddef>
#include <optional>
#include <string_view>

namespace ft {

struct ItemCount {
  std::size_t current = 0;  // the item the job has just begun, counted from 1
  std::size_t total = 0;
};

// The counts of a line that begins with lead_in followed by "n/N" (then the end or a ":"), with
// 1 <= n <= N; nothing for any other line.
std::optional<ItemCount> item_count_after(std::string_view line, std::string_view lead_in);

// The counts of an area run's "Cell i/N (LAT,LNG zoom Z): n listings" line, the cells searched so
// far out of those planned; nothing for any other line.
std::optional<ItemCount> cell_count_of(std::string_view line);

}  // namespace ft
