/*
 * Runs one work loop on several threads and passes the first exception on to the caller after all
 * of them have ended.
 */
#include "jobs/worker_threads.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace ft {

void run_on_worker_threads(int count, const std::function<void(const std::function<bool()>& another_failed)>& work) {
  std::atomic<bool> failed{false};
  std::mutex first_failure_mutex;
  std::exception_ptr first_failure;
  const std::function<bool()> another_failed = [&failed] { return failed.load(); };
  auto guarded_work = [&] {
    try {
      work(another_failed);
    } catch (...) {
      std::lock_guard lock(first_failure_mutex);
      if (!first_failure) first_failure = std::current_exception();
      failed = true;
    }
  };

  // Declared last, so if starting a thread throws, those already running are joined before the
  // locals they refer to are destroyed.
  std::vector<std::jthread> others;
  for (int i = 1; i < count; ++i) others.emplace_back(guarded_work);
  guarded_work();
  others.clear();  // joins
  if (first_failure) std::rethrow_exception(first_failure);
}

}  // namespace ft
