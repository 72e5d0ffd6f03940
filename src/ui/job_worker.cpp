#include "ui/job_worker.h"

#include <thread>

namespace ft {

void JobWorker::start(std::function<void()> job) {
  auto alive = std::make_shared<std::atomic<bool>>(true);
  alive_ = alive;
  std::thread([alive, job = std::move(job)] {
    job();
    alive->store(false);
  }).detach();
}

bool JobWorker::is_running() const { return alive_ && alive_->load(); }

}  // namespace ft
