#pragma once
// What every kind of run keeps of how it began and reads back to go on: the input file it was
// started on and its fingerprint, its items page by page, and the state it ends in.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "jobs/job_contract.h"
#include "store/run_queue.h"

namespace ft {

// The file's size and FNV-1a hash, read in pieces; empty when it cannot be read.
std::string file_fingerprint(const std::filesystem::path& path);

// The inputs of a run started on a file: its absolute path, as JSON text.
std::string list_file_inputs(const std::filesystem::path& list_file);

// Stored JSON text as an object; text that is not one reads as an empty object.
nlohmann::json stored_object(const std::string& text);

// The file a run was started on; empty for a run started on no file.
std::filesystem::path stored_list_file(const RunSummary& run);

// One warning line when the run's file is no longer what it was when the run began; the run
// still does the items it stored.
std::optional<std::string> changed_list_warning(const RunSummary& run);

// All of the run's items of that kind, in position order, read a page at a time.
std::vector<RunItem> all_run_items(const RunQueue& queue, std::int64_t run_id, WantedItems wanted);

// "finished" with no item pending, else "failed" or "stopped" as the job ended.
std::string_view run_end_state(const JobOutcome& outcome, const RunSummary& run);

// Stores the run's end state; returns its account lines, or the line saying why it could not.
std::vector<std::string> record_run_end(const RunQueue& queue, std::int64_t run_id, const JobOutcome& outcome);

// Ends the run as the job ended and logs its account, then hands over the job's final message,
// which so stays the last report. A store that fails here costs only the run's record.
template <typename Row>
JobOutcome end_run(const RunQueue& queue, std::int64_t run_id, const JobCallbacks<Row>& callbacks, JobOutcome outcome) {
  for (const std::string& line : record_run_end(queue, run_id, outcome)) report(callbacks.log, line);
  return end_job(callbacks, std::move(outcome));
}

}  // namespace ft
