#pragma once
#include <atomic>

namespace ft {

// Set and cleared by the thread that owns a job, tested by the job between steps.
class StopFlag {
 public:
  void set() noexcept { value_.store(true); }
  void clear() noexcept { value_.store(false); }
  bool is_set() const noexcept { return value_.load(); }

 private:
  std::atomic<bool> value_{false};
};

}  // namespace ft
