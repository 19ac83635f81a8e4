// Hops to the main thread (the GLib default main context).
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <type_traits>

namespace shell {

bool on_main_thread() noexcept;
// Records the calling thread as the main thread; the shell calls it once while it is built.
void mark_main_thread() noexcept;
// Runs fn on the main thread: at once when already there, else queued (never waits).
void post_to_main(std::function<void()> fn);

// Runs fn on the main thread and waits for its result; what fn throws is thrown here. Never
// call it from the main loop's own callbacks while the main thread waits on the caller.
template <class F>
auto run_on_main(F&& fn) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  if (on_main_thread()) return fn();
  // The queued closure owns the promise, so that a closure dropped without running breaks it
  // (std::future_error here) instead of leaving this thread waiting for ever.
  auto promise = std::make_shared<std::promise<R>>();
  auto future = promise->get_future();
  post_to_main([promise, &fn] {
    try {
      if constexpr (std::is_void_v<R>) {
        fn();
        promise->set_value();
      } else {
        promise->set_value(fn());
      }
    } catch (...) {
      promise->set_exception(std::current_exception());
    }
  });
  return future.get();
}

}  // namespace shell
