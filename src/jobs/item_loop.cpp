/*
 * Words the texts of a job over a list: progress fractions, failure statuses cut to a fixed
 * length, and the closing message.
 */
#include "jobs/item_loop.h"

namespace ft {

std::string item_fraction(std::size_t done, std::size_t total) {
  return std::to_string(done) + "/" + std::to_string(total);
}

std::string failed_item_status(const std::exception& failure) {
  return "Failed: " + first_characters(failure.what(), MAX_FAILURE_CHARACTERS);
}

std::string items_done_message(std::string_view job, const ItemCount& count, bool stopped) {
  const std::string fraction = item_fraction(count.completed, count.total);
  std::string message = std::string(job) + " completed: " + fraction + ".";
  // The completed text still follows: "Scan stopped after 3/4. Scan completed: 3/4."
  if (stopped) message = std::string(job) + " stopped after " + fraction + ". " + message;
  return message;
}

}  // namespace ft
