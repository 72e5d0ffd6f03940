#pragma once
// Ctrl-C during a job: each press sets the next stop flag in turn (as the window's Stop button
// would); a press beyond the last flag ends the process at once with status 130. Browsers die
// with the process because the driver starts them with a parent-death signal.
#include <initializer_list>

#include "core/stop_flag.h"
#include "jobs/two_press_stop.h"

namespace ft::cli {

class InterruptStops {
 public:
  explicit InterruptStops(std::initializer_list<StopFlag*> flags);
  // The Google Leads rule: the first press stops the running phase, the second the detail pages.
  explicit InterruptStops(TwoPressStop& stop);
  ~InterruptStops();
  InterruptStops(const InterruptStops&) = delete;
  InterruptStops& operator=(const InterruptStops&) = delete;
};

// SIGINT or SIGTERM while files are written: their temporary files are removed, then the signal
// ends the process as it would have.
class RemoveTemporaryOutputsOnSignal {
 public:
  RemoveTemporaryOutputsOnSignal();
  ~RemoveTemporaryOutputsOnSignal();
  RemoveTemporaryOutputsOnSignal(const RemoveTemporaryOutputsOnSignal&) = delete;
  RemoveTemporaryOutputsOnSignal& operator=(const RemoveTemporaryOutputsOnSignal&) = delete;
};

}  // namespace ft::cli
