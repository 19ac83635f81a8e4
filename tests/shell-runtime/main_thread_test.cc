/*
 * Checks how closures and results travel between worker threads and the main thread, using a real
 * GLib loop. The fixture marks the test thread as the main thread; closures posted from workers
 * wait until `run` turns the loop, and the last of them calls `quit`. A test that needs a worker's
 * result must therefore run the loop before it joins a worker that waits for the main thread.
 */
#include "shell/main_thread.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs the default context's loop on the test thread (marked as the main thread) until a posted
// closure quits it, or a time limit passes so that a lost closure fails the test instead of
// hanging it.
class MainLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    shell::mark_main_thread();
    loop_ = g_main_loop_new(nullptr, FALSE);
  }
  void TearDown() override { g_main_loop_unref(loop_); }

  // Returns false when the time limit ended the loop.
  bool run() {
    timed_out_ = false;
    const guint limit = g_timeout_add_seconds(30, on_time_limit, this);
    g_main_loop_run(loop_);
    // After a timeout the source has already removed itself by returning `G_SOURCE_REMOVE`, and
    // its id must not be removed again. Otherwise it has to go, or it would fire into a later run
    // or a destroyed fixture.
    if (!timed_out_) g_source_remove(limit);
    return !timed_out_;
  }
  void quit() { g_main_loop_quit(loop_); }

 private:
  static gboolean on_time_limit(gpointer self) noexcept {
    auto* fixture = static_cast<MainLoop*>(self);
    fixture->timed_out_ = true;
    fixture->quit();
    return G_SOURCE_REMOVE;
  }
  GMainLoop* loop_ = nullptr;
  bool timed_out_ = false;
};

TEST_F(MainLoop, PostsFromOtherThreadsRunOnTheMainThreadInTheirOrder) {
  constexpr int kPerThread = 400;
  std::vector<int> seen[2];  // touched on the main thread only
  bool all_on_main = true;
  // Each closure holds a copy, so the use count shows at the end whether all closures were
  // destroyed.
  auto token = std::make_shared<int>(0);

  std::vector<std::thread> posters;
  for (int t = 0; t < 2; ++t) {
    posters.emplace_back([&, t, token] {
      for (int i = 0; i < kPerThread; ++i) {
        shell::post_to_main([&, t, i, token] {
          all_on_main = all_on_main && shell::on_main_thread();
          seen[t].push_back(i);
        });
      }
    });
  }
  for (auto& poster : posters) poster.join();
  // Posted only after both posters have joined, so it queues behind their 800 closures and the
  // loop cannot quit before these have run.
  std::thread([&] { shell::post_to_main([&] { quit(); }); }).join();
  ASSERT_TRUE(run());

  EXPECT_TRUE(all_on_main);
  for (const auto& one_thread : seen) {
    ASSERT_EQ(one_thread.size(), static_cast<std::size_t>(kPerThread));
    for (int i = 0; i < kPerThread; ++i) EXPECT_EQ(one_thread[static_cast<std::size_t>(i)], i);
  }
  EXPECT_EQ(token.use_count(), 1) << "a closure that ran is still held";
}

TEST_F(MainLoop, PostOnTheMainThreadRunsAtOnce) {
  bool ran = false;
  // No loop is running here, so a closure that was merely queued would leave `ran` false.
  shell::post_to_main([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST_F(MainLoop, OnlyTheMarkedThreadIsTheMainThread) {
  EXPECT_TRUE(shell::on_main_thread());
  bool elsewhere = true;
  std::thread([&] { elsewhere = shell::on_main_thread(); }).join();
  EXPECT_FALSE(elsewhere);
}

TEST_F(MainLoop, RunOnMainHandsTheResultBackToAnotherThread) {
  int answer = 0;
  std::thread worker([&] {
    // Blocks the worker until the loop has run the closure. The result is 42 only if that happened
    // on the main thread.
    answer = shell::run_on_main([] { return shell::on_main_thread() ? 42 : -1; });
    shell::post_to_main([&] { quit(); });
  });
  ASSERT_TRUE(run());
  worker.join();
  EXPECT_EQ(answer, 42);
}

TEST_F(MainLoop, RunOnMainHandsWhatItThrewBackToTheWaitingThread) {
  std::string caught;
  std::thread worker([&] {
    try {
      shell::run_on_main([]() -> int { throw std::runtime_error("no window"); });
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
    // Stands outside the try block so that the loop also ends after the exception was caught.
    shell::post_to_main([&] { quit(); });
  });
  ASSERT_TRUE(run()) << "the worker was left waiting";
  worker.join();
  EXPECT_EQ(caught, "no window");
}

}  // namespace
