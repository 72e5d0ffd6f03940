#include "ui/job_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace ft {
namespace {

bool wait_until_ended(const JobWorker& worker) {
  for (int i = 0; i < 2000 && worker.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return !worker.is_running();
}

TEST(JobWorker, IsIdleBeforeTheFirstStart) {
  JobWorker worker;
  EXPECT_FALSE(worker.is_running());
  EXPECT_FALSE(worker.has_handle());
}

TEST(JobWorker, RunsTheJobOnAnotherThreadAndReportsItAliveUntilItEnds) {
  JobWorker worker;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<std::thread::id> job_thread;
  worker.start([&job_thread, released] {
    job_thread.set_value(std::this_thread::get_id());
    released.wait();
  });
  EXPECT_NE(job_thread.get_future().get(), std::this_thread::get_id());
  EXPECT_TRUE(worker.is_running());
  release.set_value();
  EXPECT_TRUE(wait_until_ended(worker));
  // The handle stays until the done handler releases it; an ended job no longer counts as running.
  EXPECT_TRUE(worker.has_handle());
  worker.release();
  EXPECT_FALSE(worker.has_handle());
}

TEST(JobWorker, CanStartAgainOnceTheJobHasEnded) {
  JobWorker worker;
  std::atomic<int> runs{0};
  worker.start([&runs] { ++runs; });
  ASSERT_TRUE(wait_until_ended(worker));
  worker.start([&runs] { ++runs; });
  ASSERT_TRUE(wait_until_ended(worker));
  EXPECT_EQ(runs.load(), 2);
}

}  // namespace
}  // namespace ft
