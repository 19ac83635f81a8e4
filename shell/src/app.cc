// The App handle and the AppCore's window list.
#include <cstdio>

#include "app_core.h"
#include "window/events.h"
#include "main_op.h"
#include "shell/tasks.h"
#include "window/window_build.h"
#include "window/window_core.h"

namespace shell {

namespace detail {

// The shared pointer is copied under the lock, so the window stays alive for the caller even if it
// leaves the list afterwards.
std::shared_ptr<WindowCore> AppCore::find_window(std::string_view label) const {
  const std::lock_guard lock(windows_lock);
  for (const auto& window : windows) {
    if (window->label == label) return window;
  }
  return nullptr;
}

// Returns a copy, so callers can walk the list without holding windows_lock.
std::vector<std::shared_ptr<WindowCore>> AppCore::window_list() const {
  const std::lock_guard lock(windows_lock);
  return windows;
}

}  // namespace detail

const config::AppContext& App::context() const { return core_->context; }

std::optional<WindowRef> App::window(std::string_view label) const {
  // WindowRef keeps only a weak pointer; the handle does not prolong the window's life.
  if (auto window = core_->find_window(label)) return WindowRef{window};
  return std::nullopt;
}

std::vector<WindowRef> App::windows() const {
  std::vector<WindowRef> list;
  for (const auto& window : core_->window_list()) list.emplace_back(window);
  return list;
}

telmi::expected<WindowRef, std::string> App::build_window(WindowSpec spec) const {
  detail::AppCore& app = *core_;
  if (on_main_thread()) return detail::build_window(app, std::move(spec));
  // Off the main thread the build depends on the loop to run the queued closure, so a stopped loop
  // is refused up front. On the main thread no loop is needed.
  if (!app.loop_running) return telmi::unexpected(std::string(detail::kLoopNotRunning));
  try {
    // Capturing the local spec by reference works because run_on_main blocks until the closure has
    // run or been dropped.
    return run_on_main([&app, &spec] { return detail::build_window(app, std::move(spec)); });
  } catch (const std::future_error&) {
    // The loop can still end after the check above; a closure dropped without running breaks its
    // promise and arrives here.
    return telmi::unexpected(std::string(detail::kLoopNotRunning));
  }
}

Status App::emit_all(std::string_view event, const Json& payload) const {
  if (auto checked = detail::check_event_name(event); !checked) return checked;
  // The closure owns the core, the name and the payload, since off the main thread it may run
  // after this call has returned. Success therefore means the event was handed over, not that a
  // listener has seen it.
  post_to_main([core = core_, name = std::string(event), payload] { detail::deliver_everywhere(*core, name, payload); });
  return {};
}

Status App::emit_all_text(std::string_view event, std::string payload_json) const {
  if (auto checked = detail::check_event_name(event); !checked) return checked;
  // Parsing is told not to throw, so bad text comes back as a discarded value. It must happen
  // before payload_json is moved into the closure.
  auto payload = Json::parse(payload_json, nullptr, false);
  if (payload.is_discarded()) return telmi::unexpected(std::string("event payload is not JSON"));
  post_to_main([core = core_, name = std::string(event), text = std::move(payload_json), payload = std::move(payload)] {
    detail::deliver_everywhere_text(*core, name, text, payload);
  });
  return {};
}

std::uint64_t App::listen_native(std::string event, std::function<void(const Json&)> fn) const {
  const std::uint64_t id = core_->next_native_listener++;
  const std::lock_guard lock(core_->native_listeners_lock);
  core_->native_listeners.emplace(id, detail::NativeListener{std::move(event), std::move(fn)});
  return id;
}

void App::unlisten_native(std::uint64_t id) const {
  const std::lock_guard lock(core_->native_listeners_lock);
  core_->native_listeners.erase(id);
}

bool App::request_exit(int code) const {
  if (!core_->loop_running) return false;
  // The code and the flag are set before the quit is posted, so both are in place when the loop is
  // told to end.
  core_->exit_code = code;
  core_->exit_requested = true;
  post_to_main([core = core_] {
    if (core->gtk_app) g_application_quit(G_APPLICATION(core->gtk_app.get()));
  });
  return true;
}

void App::cleanup_before_exit() const {
  // Queued blocking jobs are dropped here, and their continuations see nullopt.
  TaskRuntime::get().shutdown();
  std::fflush(stdout);
  std::fflush(stderr);
}

// The key is the type that manage<T>() was called with, which is what makes the cast back in
// state<T>() valid.
void App::manage_any(std::type_index type, std::shared_ptr<void> state) const {
  const std::lock_guard lock(core_->states_lock);
  core_->states.emplace(type, std::move(state));  // the first state of a type stays
}

std::shared_ptr<void> App::state_any(std::type_index type) const {
  const std::lock_guard lock(core_->states_lock);
  auto found = core_->states.find(type);
  // A type that was never managed gives nullptr, so state<T>() returns an empty pointer.
  return found == core_->states.end() ? nullptr : found->second;
}

}  // namespace shell
