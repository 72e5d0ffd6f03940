/*
 * Routes SIGINT and SIGTERM to whichever guard object is alive. Handlers take no context, so the
 * InterruptStops constructors leave their stops in file-level variables and on_interrupt picks one
 * by counting presses. Destructors restore the default action, not an earlier handler, so guards
 * must not overlap.
 */
#include "cli/interrupt.h"

#include <unistd.h>
#include <atomic>
#include <csignal>

#include "files/output_file_tracking.h"

namespace ft::cli {

namespace {
constexpr int MAX_FLAGS = 4;
StopFlag* installed_flags[MAX_FLAGS] = {};
std::atomic<TwoPressStop*> installed_two_press_stop{nullptr};
std::atomic<int> installed_count{0};
std::atomic<int> presses{0};

void on_interrupt(int) {
  int press = presses.fetch_add(1);
  // Press 0 stops the phase and press 1 the extraction; press 2 falls through, finds no installed
  // flag and exits.
  if (TwoPressStop* stop = installed_two_press_stop.load(); stop != nullptr && press < 2) {
    if (press == 0) {
      stop->press();
    } else {
      stop->stop_extraction();
    }
  } else if (press < installed_count.load()) {
    installed_flags[press]->set();
  } else {
    // _exit may be called from a signal handler; exit would run destructors and atexit work there.
    _exit(130);
  }
}

// Installed to run once: the signal raised again meets the default action and ends the process.
void on_termination(int signal_number) {
  remove_tracked_temporary_outputs();
  raise(signal_number);
}

void install_handler() {
  presses.store(0);
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}
}  // namespace

InterruptStops::InterruptStops(std::initializer_list<StopFlag*> flags) {
  int count = 0;
  for (StopFlag* flag : flags) {
    if (count < MAX_FLAGS) installed_flags[count++] = flag;
  }
  installed_count.store(count);
  install_handler();
}

InterruptStops::InterruptStops(TwoPressStop& stop) {
  installed_two_press_stop.store(&stop);
  install_handler();
}

InterruptStops::~InterruptStops() {
  // The handler goes first, so no press can meet half-cleared stops.
  std::signal(SIGINT, SIG_DFL);
  installed_count.store(0);
  installed_two_press_stop.store(nullptr);
}

RemoveTemporaryOutputsOnSignal::RemoveTemporaryOutputsOnSignal() {
  struct sigaction action {};
  action.sa_handler = on_termination;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

RemoveTemporaryOutputsOnSignal::~RemoveTemporaryOutputsOnSignal() {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

}  // namespace ft::cli
