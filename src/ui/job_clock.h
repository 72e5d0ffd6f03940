#pragma once
// The clock the window times its jobs by; tests pass one they move by hand.
#include <chrono>
#include <functional>

namespace ft {

using JobClock = std::function<std::chrono::steady_clock::time_point()>;

inline JobClock steady_job_clock() {
  return [] { return std::chrono::steady_clock::now(); };
}

}  // namespace ft
