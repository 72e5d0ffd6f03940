/*
 * Runs jobs on a JobWorker and checks when it counts as running, when it still holds its handle,
 * and when another start is allowed. Jobs are held on a promise, so the running state is certain
 * while it is examined and ends only when the test says so. The last test passes the same worker
 * to refuse_second_start, with a scripted desktop that records the message boxes.
 */
#include "ui/job_worker.h"

#include "scripted_desktop.h"
#include "ui/start_guard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace ft {
namespace {

// Polls every 5 ms for at most 2000 rounds, about 10 s, so a job that hangs fails the test instead
// of blocking it.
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
  // A shared future can be copied, so the job holds its own copy to wait on.
  std::shared_future<void> released = release.get_future().share();
  std::promise<std::thread::id> job_thread;
  worker.start([&job_thread, released] {
    job_thread.set_value(std::this_thread::get_id());
    released.wait();
  });
  // Getting the id waits until the job has begun. The job then blocks on the release, so the
  // running check that follows cannot come too late.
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

TEST(JobWorker, ASecondStartIsRefusedWithABoxOnlyWhileTheFirstRuns) {
  JobWorker worker;
  test::ScriptedDesktop desktop;
  const QString text = "A website scan is already running.";
  // An idle worker refuses nothing and shows no box, which is why exactly one box is expected
  // after the refusal below.
  EXPECT_FALSE(refuse_second_start(worker, desktop, nullptr, text));
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  worker.start([released] { released.wait(); });
  EXPECT_TRUE(refuse_second_start(worker, desktop, nullptr, text));
  ASSERT_EQ(desktop.boxes.size(), 1u);
  EXPECT_EQ(desktop.last_box().kind, "information");
  EXPECT_EQ(desktop.last_box().title, "Already running");
  EXPECT_EQ(desktop.last_box().text, text);
  release.set_value();
  ASSERT_TRUE(wait_until_ended(worker));
  EXPECT_FALSE(refuse_second_start(worker, desktop, nullptr, text));
  EXPECT_EQ(desktop.boxes.size(), 1u);
}

}  // namespace
}  // namespace ft
