#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "escaped_exception.h"
#include "shell/tasks.h"

namespace shell {

namespace {

// A thread for blocking work that found nothing to do for this long ends; a burst of jobs
// therefore leaves no crowd of idle threads behind.
constexpr auto kBlockingIdleTimeout = std::chrono::seconds(10);

// Runs fn and reports whether it returned normally; an exception never takes a thread down.
bool run_guarded(std::function<void()>& fn, const char* where) noexcept {
  try {
    fn();
    return true;
  } catch (...) {
    detail::report_escaped_exception(where);
    return false;
  }
}

std::size_t default_worker_count() {
  const std::size_t processors = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(processors, 2, 4);
}

}  // namespace

struct TaskRuntime::Impl {
  struct BlockingJob {
    std::function<void()> job;
    std::function<void(bool)> then_fn;
  };

  // Shared with every thread of the runtime, so that threads outlive the runtime object safely:
  // none is ever joined, and the last one out frees the state.
  struct State {
    std::mutex mutex;
    std::condition_variable tasks_ready;
    std::condition_variable blocking_ready;
    std::deque<std::function<void()>> tasks;
    std::deque<BlockingJob> blocking;
    std::size_t blocking_unfinished = 0;  // queued or running jobs whose continuation is not queued
    std::size_t blocking_threads = 0;
    std::size_t blocking_idle = 0;
    std::size_t max_blocking = 1;
    bool stopped = false;  // shut down: no new work
    bool closing = false;  // the runtime object is gone: workers end once nothing is left
  };

  std::shared_ptr<State> state = std::make_shared<State>();

  static void queue_continuation(State& s, std::function<void(bool)> then_fn, bool delivered) {
    s.tasks.emplace_back([then_fn = std::move(then_fn), delivered]() mutable { then_fn(delivered); });
    s.tasks_ready.notify_one();
  }

  static void worker_loop(const std::shared_ptr<State>& s) {
    std::unique_lock lock(s->mutex);
    for (;;) {
      s->tasks_ready.wait(lock, [&] { return !s->tasks.empty() || (s->closing && s->blocking_unfinished == 0); });
      if (s->tasks.empty()) break;
      auto task = std::move(s->tasks.front());
      s->tasks.pop_front();
      lock.unlock();
      run_guarded(task, "a task");
      task = nullptr;  // what the task captured goes away outside the lock too
      lock.lock();
    }
    s->tasks_ready.notify_all();  // the other workers see the end as well
  }

  static void blocking_loop(const std::shared_ptr<State>& s) {
    std::unique_lock lock(s->mutex);
    for (;;) {
      ++s->blocking_idle;
      s->blocking_ready.wait_for(lock, kBlockingIdleTimeout, [&] { return !s->blocking.empty() || s->stopped; });
      --s->blocking_idle;
      if (s->blocking.empty()) break;
      auto item = std::move(s->blocking.front());
      s->blocking.pop_front();
      lock.unlock();
      const bool delivered = run_guarded(item.job, "a blocking job");
      item.job = nullptr;
      lock.lock();
      queue_continuation(*s, std::move(item.then_fn), delivered);
      --s->blocking_unfinished;
    }
    --s->blocking_threads;
  }

  // Called with the lock held, after a job was queued.
  static void ensure_blocking_thread(const std::shared_ptr<State>& s) {
    if (s->blocking.size() <= s->blocking_idle || s->blocking_threads >= s->max_blocking) return;
    try {
      std::thread([s] { blocking_loop(s); }).detach();
      ++s->blocking_threads;
    } catch (const std::system_error& e) {
      std::fprintf(stderr, "cannot start a thread for blocking work: %s\n", e.what());
      if (s->blocking_threads == 0) {
        // Nobody would ever take the job: give it up rather than leave its continuation waiting.
        auto item = std::move(s->blocking.back());
        s->blocking.pop_back();
        --s->blocking_unfinished;
        queue_continuation(*s, std::move(item.then_fn), false);
      }
    }
  }
};

TaskRuntime& TaskRuntime::get() {
  // Deliberately never destroyed: the application may end through exit() while tasks and
  // blocking jobs still run, and destroying the runtime during static destruction would pull
  // state away from them. Its threads simply end with the process.
  static TaskRuntime* const runtime = std::make_unique<TaskRuntime>(Sizes{}).release();
  return *runtime;
}

TaskRuntime::TaskRuntime(Sizes sizes) : impl_(std::make_unique<Impl>()) {
  const auto& state = impl_->state;
  state->max_blocking = std::max<std::size_t>(sizes.max_blocking, 1);
  const std::size_t workers = sizes.workers == 0 ? default_worker_count() : sizes.workers;
  for (std::size_t i = 0; i < workers; ++i) {
    std::thread([state] { Impl::worker_loop(state); }).detach();
  }
}

TaskRuntime::~TaskRuntime() {
  shutdown();
  auto& s = *impl_->state;
  const std::lock_guard lock(s.mutex);
  s.closing = true;
  s.tasks_ready.notify_all();
}

void TaskRuntime::spawn(std::function<void()> task) {
  auto& s = *impl_->state;
  {
    const std::lock_guard lock(s.mutex);
    if (!s.stopped) {
      s.tasks.push_back(std::move(task));
      s.tasks_ready.notify_one();
      return;
    }
  }
  task = nullptr;  // dropped outside the lock: its captures may answer a call as they go
}

void TaskRuntime::submit_blocking(std::function<void()> job, std::function<void(bool delivered)> then_fn) {
  const auto& s = impl_->state;
  {
    const std::lock_guard lock(s->mutex);
    if (!s->stopped) {
      s->blocking.push_back({std::move(job), std::move(then_fn)});
      ++s->blocking_unfinished;
      s->blocking_ready.notify_one();
      Impl::ensure_blocking_thread(s);
      return;
    }
    Impl::queue_continuation(*s, std::move(then_fn), false);
  }
  job = nullptr;
}

void TaskRuntime::shutdown() {
  auto& s = *impl_->state;
  std::deque<Impl::BlockingJob> dropped;
  {
    const std::lock_guard lock(s.mutex);
    s.stopped = true;
    dropped.swap(s.blocking);
    for (auto& item : dropped) {
      Impl::queue_continuation(s, std::move(item.then_fn), false);
      --s.blocking_unfinished;
    }
    s.blocking_ready.notify_all();
    s.tasks_ready.notify_all();
  }
  // The dropped jobs' own captures are released here, outside the lock.
}

}  // namespace shell
