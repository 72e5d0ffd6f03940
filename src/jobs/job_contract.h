#pragma once
// How every job reports and ends. A job calls these on its own thread; the window turns them into
// signals, ferntrace-cli into JSON lines on stdout, texts on stderr and an exit status.
#include <cstddef>
#include <functional>
#include <string>
#include <utility>

namespace ft {

// Every callback may be left empty. `done` is always the last report of a run.
template <typename Row>
struct JobCallbacks {
  std::function<void(const std::string&)> log;    // log lines and status texts: "Scanning 2/40: https://..."
  std::function<void(const Row&)> result;         // each row once it is saved (or could not be)
  std::function<void(int)> progress;              // whole percent of the items done, 0 to 100
  std::function<void(const std::string&)> phase;  // the step reached, by jobs that have steps: "extracting"
  std::function<void(const std::string&)> done;   // the final message
};

enum class JobEnd {
  finished,     // every item done, or a stop honoured
  not_started,  // the input may not or cannot be worked on; nothing was saved
  failed,       // the run itself gave out; the rows saved before it stay saved
};

struct JobOutcome {
  JobEnd end = JobEnd::finished;
  std::string message;      // the final message, as handed to `done`
  std::size_t unsaved = 0;  // rows reported with "Could not save result: ...", also before a failure
};

// Calls a callback the caller may have left empty.
template <typename Callback, typename... Arguments>
void report(const Callback& callback, Arguments&&... arguments) {
  if (callback) callback(std::forward<Arguments>(arguments)...);
}

// Hands the final message to `done` and returns the outcome, so a job ends on one line.
template <typename Row>
JobOutcome end_job(const JobCallbacks<Row>& callbacks, JobOutcome outcome) {
  report(callbacks.done, outcome.message);
  return outcome;
}

// The line that owns up to rows the store refused: "1 result could not be saved."
std::string unsaved_results_message(std::size_t unsaved);

}  // namespace ft
