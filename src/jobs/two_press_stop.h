#pragma once
// The Google Leads Stop rule, for the window's Stop button and ferntrace-cli's Ctrl-C alike: a
// press stops the running phase, collecting, or the detail pages once they have begun. In a run
// of several queries the first press always stops collecting, so the listings collected for the
// current query are still processed and no further query starts.
#include <atomic>
#include <string_view>

#include "core/stop_flag.h"

namespace ft {

enum class StoppedPhase { collection, extraction };

class TwoPressStop {
 public:
  TwoPressStop(StopFlag& collection_stop, StopFlag& extraction_stop)
      : collection_stop_(collection_stop), extraction_stop_(extraction_stop) {}

  // Clears both stops for a new run.
  void start(bool several_queries) noexcept {
    collection_stop_.clear();
    extraction_stop_.clear();
    several_queries_ = several_queries;
    extracting_ = false;
  }

  // Follows the job's phase reports: "collecting", "extracting", "finished".
  void follow_phase(std::string_view phase) noexcept { extracting_ = phase == "extracting"; }

  // One press; says which phase it stopped. Only atomics are touched, so a signal handler may press.
  StoppedPhase press() noexcept {
    const bool collection_first = several_queries_ && !collection_stop_.is_set();
    if (extracting_ && !collection_first) {
      extraction_stop_.set();
      return StoppedPhase::extraction;
    }
    collection_stop_.set();
    return StoppedPhase::collection;
  }

  // Stops the detail pages whatever the phase: ferntrace-cli's second Ctrl-C.
  void stop_extraction() noexcept { extraction_stop_.set(); }

  const StopFlag& collection_stop() const noexcept { return collection_stop_; }
  const StopFlag& extraction_stop() const noexcept { return extraction_stop_; }
  bool any_stop_pressed() const noexcept { return collection_stop_.is_set() || extraction_stop_.is_set(); }

 private:
  StopFlag& collection_stop_;
  StopFlag& extraction_stop_;
  std::atomic<bool> several_queries_{false};
  std::atomic<bool> extracting_{false};
};

}  // namespace ft
