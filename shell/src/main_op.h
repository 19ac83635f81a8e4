// Runs an operation on a window's toolkit objects on the main thread and hands back its result;
// from another thread the caller waits. A window that is gone answers with kWindowGone.
#pragma once

#include <future>
#include <memory>
#include <string>
#include <type_traits>

#include "app_core.h"
#include "shell/main_thread.h"
#include "window/window_core.h"

namespace shell::detail {

inline constexpr std::string_view kLoopNotRunning = "the event loop is not running";

template <class F>
auto on_window(const std::weak_ptr<WindowCore>& weak, F&& fn) -> std::invoke_result_t<F, WindowCore&> {
  using R = std::invoke_result_t<F, WindowCore&>;
  std::shared_ptr<WindowCore> core = weak.lock();
  if (!core || !core->alive.load()) return R(telmi::unexpected(std::string(kWindowGone)));
  auto run = [&]() -> R {
    if (core->window == nullptr) return R(telmi::unexpected(std::string(kWindowGone)));
    return fn(*core);
  };
  if (on_main_thread()) return run();
  // Waiting for a loop that no longer turns would never end.
  if (!core->app.loop_running.load()) return R(telmi::unexpected(std::string(kLoopNotRunning)));
  try {
    return run_on_main(run);
  } catch (const std::future_error&) {  // the loop ended before it ran the operation
    return R(telmi::unexpected(std::string(kLoopNotRunning)));
  }
}

}  // namespace shell::detail
