/*
 * Checks where and when tasks and blocking jobs run, with Counter and Gate making progress on
 * other threads visible to the test thread. Work captures a test's locals by reference, so a test
 * waits on a Counter before it reads what that work wrote. A closed Gate parks blocking jobs in
 * place, which makes a full pool or a shutdown with a job in flight repeatable. The waits give up
 * after 30 seconds, so lost work shows as a failed check and not as a hang.
 */
#include "shell/tasks.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "wait_for.h"

namespace {

using shell::TaskRuntime;
using shell_test::Counter;
using shell_test::Gate;

TEST(TaskRuntime, RunsEveryTaskSpawnedFromManyThreads) {
  TaskRuntime runtime({.workers = 3});
  // Four threads spawn 250 tasks each, so 4 * 250 = 1000 is the count to reach.
  Counter done;
  std::vector<std::thread> spawners;
  for (int t = 0; t < 4; ++t) {
    spawners.emplace_back([&] {
      for (int i = 0; i < 250; ++i) runtime.spawn([&] { done.add(); });
    });
  }
  for (auto& spawner : spawners) spawner.join();
  EXPECT_TRUE(done.wait_for_at_least(1000));
  // The wait accepts 1000 or more, so this equality is what catches a task that ran twice.
  EXPECT_EQ(done.value(), 1000);
}

TEST(TaskRuntime, ProcessWideRuntimeIsOneAndRunsTasks) {
  EXPECT_EQ(&TaskRuntime::get(), &TaskRuntime::get());
  Counter done;
  TaskRuntime::get().spawn([&] { done.add(); });
  EXPECT_TRUE(done.wait_for_at_least(1));
}

TEST(TaskRuntime, BlockingJobHandsItsResultToAContinuationOffThePool) {
  TaskRuntime runtime({.workers = 2});
  std::mutex mutex;
  // Written on two different threads and read on a third, hence the mutex around each access.
  std::thread::id job_thread, continuation_thread;
  std::optional<std::string> result;
  Counter done;
  runtime.spawn([&] {
    runtime.spawn_blocking<std::string>(
        [&] {
          const std::lock_guard lock(mutex);
          job_thread = std::this_thread::get_id();
          return std::string("from the pool");
        },
        [&](std::optional<std::string> value) {
          {
            const std::lock_guard lock(mutex);
            continuation_thread = std::this_thread::get_id();
            result = std::move(value);
          }
          // Counted only after the result is stored and the inner lock is released, so a woken
          // test finds the values complete.
          done.add();
        });
  });
  ASSERT_TRUE(done.wait_for_at_least(1));
  const std::lock_guard lock(mutex);
  EXPECT_EQ(result, "from the pool");
  EXPECT_NE(continuation_thread, job_thread);
  EXPECT_NE(continuation_thread, std::this_thread::get_id());
}

// One worker hands out more blocking jobs than there are workers; the jobs all block at once,
// and the worker is still free for other tasks while they do.
TEST(TaskRuntime, BlockingJobsNeverHoldTheWorkers) {
  constexpr int kJobs = 12;
  TaskRuntime runtime({.workers = 1});
  Gate gate;
  Counter started, delivered, other_task;
  for (int i = 0; i < kJobs; ++i) {
    runtime.spawn([&, i] {
      runtime.spawn_blocking<int>(
          [&, i] {
            started.add();
            // A gate that times out gives -1, which matches no i from 0 to 11, so such a job is
            // not counted as delivered.
            return gate.wait() ? i : -1;
          },
          [&, i](std::optional<int> value) {
            if (value == i) delivered.add();
          });
    });
  }
  // The gate is still closed, so reaching 12 means the jobs are parked side by side and not run in
  // turn.
  ASSERT_TRUE(started.wait_for_at_least(kJobs)) << "only " << started.value() << " jobs ran at once";
  runtime.spawn([&] { other_task.add(); });
  EXPECT_TRUE(other_task.wait_for_at_least(1));
  gate.open();
  EXPECT_TRUE(delivered.wait_for_at_least(kJobs));
}

TEST(TaskRuntime, ShutdownDropsQueuedJobsAndReportsThemAsNullopt) {
  TaskRuntime runtime({.workers = 2, .max_blocking = 1});
  Gate gate;
  Counter running_started, running_delivered, dropped, dropped_ran, late_dropped;

  runtime.spawn_blocking<int>(
      [&] {
        running_started.add();
        gate.wait();
        return 7;
      },
      [&](std::optional<int> value) {
        if (value == 7) running_delivered.add();
      });
  // Without this wait the shutdown could find the first job still queued and drop it too.
  ASSERT_TRUE(running_started.wait_for_at_least(1));
  // A job that should never run; its continuation counts the nullopt it gets.
  const auto doomed_job = [&](Counter& nullopts) {
    runtime.spawn_blocking<int>(
        [&] {
          dropped_ran.add();
          return 1;
        },
        [&nullopts](std::optional<int> value) {
          if (!value) nullopts.add();
        });
  };
  // The single blocking thread is busy, so these wait in the queue.
  for (int i = 0; i < 4; ++i) doomed_job(dropped);

  // The gate is closed here, so a shutdown that waited for the running job would stall until the
  // gate's own time limit.
  runtime.shutdown();
  EXPECT_TRUE(dropped.wait_for_at_least(4));
  doomed_job(late_dropped);
  EXPECT_TRUE(late_dropped.wait_for_at_least(1));

  auto captured = std::make_shared<int>(0);
  std::weak_ptr<int> watch = captured;
  bool task_ran = false;
  // The move leaves the closure as sole owner of the int, so the weak pointer expires only once
  // the closure is destroyed.
  runtime.spawn([&task_ran, captured = std::move(captured)] { task_ran = true; });
  EXPECT_TRUE(watch.expired()) << "a task refused after shutdown keeps its captures";

  // A job already running when the runtime shut down still delivers.
  gate.open();
  EXPECT_TRUE(running_delivered.wait_for_at_least(1));
  EXPECT_EQ(dropped_ran.value(), 0);
  EXPECT_FALSE(task_ran);
}

TEST(TaskRuntime, AnExceptionEndsOnlyItsOwnWork) {
  TaskRuntime runtime({.workers = 1, .max_blocking = 1});
  Counter cancelled, later_task;
  runtime.spawn([] { throw std::runtime_error("task failure"); });
  // A job that throws reaches its continuation as nullopt, just as a dropped one does.
  runtime.spawn_blocking<int>([]() -> int { throw std::runtime_error("job failure"); },
                              [&](std::optional<int> value) {
                                if (!value) cancelled.add();
                              });
  EXPECT_TRUE(cancelled.wait_for_at_least(1));
  // There is a single worker, so this task runs only if that worker outlived the first exception.
  runtime.spawn([&] { later_task.add(); });
  EXPECT_TRUE(later_task.wait_for_at_least(1));
}

}  // namespace
