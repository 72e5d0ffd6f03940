#pragma once
// The handle of one background job: starts the job on a detached thread, so a job still
// running never keeps the process alive, and tells whether that thread has ended yet.
#include <atomic>
#include <functional>
#include <memory>

namespace ft {

class JobWorker {
 public:
  // Starts a job and takes its handle, replacing any earlier one; callers refuse first while
  // is_running() holds. The job catches its own failures.
  void start(std::function<void()> job);
  // True while a handle is held and its thread has not finished.
  bool is_running() const;
  bool has_handle() const { return alive_ != nullptr; }
  // Blocks until the job's thread has finished; returns at once when none runs.
  void wait_until_ended() const;
  // Empties the handle once the job's done message has been handled.
  void release() { alive_.reset(); }

 private:
  std::shared_ptr<std::atomic<bool>> alive_;
};

}  // namespace ft
