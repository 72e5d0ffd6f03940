#pragma once
// The steps every job over a list of items takes for each item: the row of a finished item is
// saved, or marked with the store's refusal, then reported with the progress; the final message
// counts the items done.
#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

#include "core/utf8.h"
#include "jobs/job_contract.h"

namespace ft {

inline constexpr std::size_t MAX_FAILURE_CHARACTERS = 160;
inline constexpr std::size_t MAX_SAVE_FAILURE_CHARACTERS = 140;

struct ItemCount {
  std::size_t total = 0;
  std::size_t completed = 0;
  std::size_t unsaved = 0;
};

// "2/40"
std::string item_fraction(std::size_t done, std::size_t total);

// The status of an item whose scan gave out: "Failed: " and the start of the error's text.
std::string failed_item_status(const std::exception& failure);

// "{job} completed: 3/4.", behind "{job} stopped after 3/4. " when a stop ended the run.
std::string items_done_message(std::string_view job, const ItemCount& count, bool stopped);

// Saves a row with `save` and says whether the store took it; a refusal of the store becomes the
// row's status ("Could not save result: ...") and is counted in `unsaved`.
template <typename Row, typename Save>
bool save_or_mark_refusal(Row& row, const Save& save, std::size_t& unsaved) {
  try {
    save(row);
    return true;
  } catch (const std::exception& failure) {
    row.status = "Could not save result: " + first_characters(failure.what(), MAX_SAVE_FAILURE_CHARACTERS);
    ++unsaved;
    return false;
  }
}

// Saves the row of a finished item with `save`; a refusal of the store becomes the row's status
// and is counted. Then the row and the progress are reported.
template <typename Row, typename Save>
void save_and_report_item(Row& row, const Save& save, const JobCallbacks<Row>& callbacks, ItemCount& count) {
  save_or_mark_refusal(row, save, count.unsaved);
  report(callbacks.result, row);
  ++count.completed;
  report(callbacks.progress,
         static_cast<int>(static_cast<double>(count.completed) / static_cast<double>(count.total) * 100));
}

}  // namespace ft
