// The async task runtime: a few worker threads for asynchronous commands and a separate pool
// for blocking work. A task hands its blocking job to the pool and continues in a callback
// on a worker once the job is done; no worker ever waits for a job.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace shell {

class TaskRuntime {
 public:
  struct Sizes {
    std::size_t workers = 0;        // 0: from the processor count, between 2 and 4
    std::size_t max_blocking = 64;  // threads for blocking work, started as jobs need them
  };

  // The process-wide runtime, created on first use and never destroyed.
  static TaskRuntime& get();

  // A runtime of its own, for tests and tools; the application uses get(). Destroying it shuts
  // it down; its threads finish what they hold on their own and never make the destructor wait.
  explicit TaskRuntime(Sizes sizes);

  // Runs task on a worker thread; nobody keeps a handle to it. After shutdown the task is
  // dropped without running.
  void spawn(std::function<void()> task);

  // Runs job on the pool for blocking work, then then_fn on a worker with the result, or with
  // nullopt when the job was dropped before it delivered (the runtime shutting down).
  template <class T>
  void spawn_blocking(std::function<T()> job, std::function<void(std::optional<T>)> then_fn) {
    auto slot = std::make_shared<std::optional<T>>();
    submit_blocking(
        [slot, job = std::move(job)]() mutable { slot->emplace(job()); },
        [slot, then_fn = std::move(then_fn)](bool delivered) mutable {
          then_fn(delivered ? std::move(*slot) : std::nullopt);
        });
  }

  // Stops taking work; queued blocking jobs are dropped and their continuations see nullopt,
  // as do jobs handed in later. Jobs already running finish and deliver. Continuations still
  // run on the workers.
  void shutdown();

  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;
  ~TaskRuntime();

  struct Impl;

 private:
  void submit_blocking(std::function<void()> job, std::function<void(bool delivered)> then_fn);
  std::unique_ptr<Impl> impl_;
};

}  // namespace shell
