// Waiting for work on other threads without letting a broken runtime hang the test binary.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace shell_test {

// A counter that threads bump and the test waits on.
class Counter {
 public:
  // Notifies under the lock: a waiter that sees its target may destroy the counter at once.
  void add(int n = 1) {
    const std::lock_guard lock(mutex_);
    value_ += n;
    changed_.notify_all();
  }
  int value() const {
    const std::lock_guard lock(mutex_);
    return value_;
  }
  // True when the counter reached at least `target` in time.
  bool wait_for_at_least(int target, std::chrono::seconds limit = std::chrono::seconds(30)) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return value_ >= target; });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  int value_ = 0;
};

// A gate that blocking jobs wait behind until the test opens it.
class Gate {
 public:
  void open() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool wait(std::chrono::seconds limit = std::chrono::seconds(30)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

}  // namespace shell_test
