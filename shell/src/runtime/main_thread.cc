#include <glib.h>

#include <atomic>
#include <memory>
#include <thread>

#include "escaped_exception.h"
#include "shell/main_thread.h"

namespace shell {

namespace {

std::atomic<std::thread::id> g_main_thread_id{};

using Closure = std::function<void()>;

gboolean run_posted(gpointer data) noexcept {
  auto& fn = *static_cast<Closure*>(data);
  try {
    fn();
  } catch (...) {
    detail::report_escaped_exception("a main-thread call");
  }
  return G_SOURCE_REMOVE;
}

// The source owns the closure: it is freed when the source goes, whether it ran or not.
void free_posted(gpointer data) noexcept {
  const std::unique_ptr<Closure> owned(static_cast<Closure*>(data));
}

}  // namespace

bool on_main_thread() noexcept {
  return g_main_thread_id.load(std::memory_order_acquire) == std::this_thread::get_id();
}

void mark_main_thread() noexcept {
  g_main_thread_id.store(std::this_thread::get_id(), std::memory_order_release);
}

void post_to_main(std::function<void()> fn) {
  if (!fn) return;
  if (on_main_thread()) {
    fn();
    return;
  }
  // An idle source on the default context rather than g_main_context_invoke_full: when nobody
  // owns the default context (before its loop runs, or between loops), invoke_full acquires it
  // on the calling thread and runs fn right there, off the main thread. A source attached to the
  // context always runs on the thread that iterates it, in the order of attachment.
  auto boxed = std::make_unique<Closure>(std::move(fn));
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_posted, boxed.release(), free_posted);
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

}  // namespace shell
