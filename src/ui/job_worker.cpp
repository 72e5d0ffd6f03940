/*
 * Runs a job on a detached thread and tracks its end through an atomic flag shared by thread and
 * handle.
 */
#include "ui/job_worker.h"

#include <chrono>
#include <thread>

namespace ft {

void JobWorker::start(std::function<void()> job) {
  // The thread keeps its own reference, so the flag outlives a released or replaced handle.
  auto alive = std::make_shared<std::atomic<bool>>(true);
  alive_ = alive;
  std::thread([alive, job = std::move(job)] {
    job();
    alive->store(false);
  }).detach();
}

bool JobWorker::is_running() const { return alive_ && alive_->load(); }

void JobWorker::wait_until_ended() const {
  while (is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace ft
