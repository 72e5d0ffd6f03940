/*
 * Reads "n/N" counts by moving a string_view along the line, and gives up at the first part that
 * does not fit.
 */
#include "ui/job_progress_line.h"

namespace ft {

namespace {

// Nine digits at most, so the count cannot overflow whatever the line holds.
std::optional<std::size_t> take_number(std::string_view& text) {
  std::size_t digits = 0;
  std::size_t value = 0;
  while (digits < text.size() && digits < 9 && text[digits] >= '0' && text[digits] <= '9') {
    value = value * 10 + static_cast<std::size_t>(text[digits] - '0');
    ++digits;
  }
  // A longer number is refused, not cut: after nine digits of 1234567890 a digit still follows.
  // The text moves on only when a number is taken.
  if (digits == 0 || (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')) return std::nullopt;
  text.remove_prefix(digits);
  return value;
}

}  // namespace

std::optional<ItemCount> item_count_after(std::string_view line, std::string_view lead_in) {
  if (!line.starts_with(lead_in)) return std::nullopt;
  std::string_view rest = line.substr(lead_in.size());
  const auto current = take_number(rest);
  if (!current || !rest.starts_with('/')) return std::nullopt;
  rest.remove_prefix(1);
  const auto total = take_number(rest);
  if (!total || !(rest.empty() || rest.starts_with(':'))) return std::nullopt;
  // Refuses 0/5 and 6/5, so a caller can subtract one from current without wrapping below zero.
  if (*current < 1 || *current > *total) return std::nullopt;
  return ItemCount{*current, *total};
}

std::optional<ItemCount> cell_count_of(std::string_view line) {
  // Cutting at " (" turns "Cell 3/12 (..." into "Cell 3/12", which ends right after the total as
  // item_count_after requires.
  const auto view = line.find(" (");
  if (view == std::string_view::npos) return std::nullopt;
  return item_count_after(line.substr(0, view), "Cell ");
}

}  // namespace ft
