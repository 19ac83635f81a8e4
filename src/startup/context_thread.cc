/*
 * Hands the content to a pthread through a ContextJob on the caller's stack, then joins the thread
 * and moves the finished context out. Failures to set up, start or join the thread end the
 * process, so the caller has no error to handle.
 */
#include "startup/context_thread.h"

#include <pthread.h>

#include <optional>

#include "shell/app.h"
#include "telmi/os_error.h"

namespace telmi {
namespace {

struct ContextJob {
  config::LocalContent content;
  std::optional<config::AppContext> context;
};

// Being noexcept, this turns an exception from the build into the end of the process.
void* run_context_job(void* data) noexcept {
  auto* job = static_cast<ContextJob*>(data);
  job->context.emplace(config::build_app_context(std::move(job->content)));
  return nullptr;
}

[[noreturn]] void thread_failure(int error_number) {
  shell::abnormal_end("unable to create thread with 8MiB stack: " + os_error_text(error_number));
}

}  // namespace

config::AppContext build_app_context_on_own_thread(config::LocalContent content) {
  ContextJob job{std::move(content), std::nullopt};
  pthread_attr_t attributes;
  if (const int rc = pthread_attr_init(&attributes); rc != 0) thread_failure(rc);
  if (const int rc = pthread_attr_setstacksize(&attributes, kContextBuilderStack); rc != 0) {
    pthread_attr_destroy(&attributes);
    thread_failure(rc);
  }
  pthread_t thread{};
  const int created = pthread_create(&thread, &attributes, run_context_job, &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) thread_failure(created);
  // A name shows up in debuggers and /proc; failing to set one changes nothing else.
  pthread_setname_np(thread, "context-builder");
  // The thread writes into job, which lives in this frame, so returning before it has ended would
  // leave it a dangling pointer. The join also makes the context visible here.
  if (const int rc = pthread_join(thread, nullptr); rc != 0) {
    shell::abnormal_end("unable to join the context builder thread: " + os_error_text(rc));
  }
  return std::move(*job.context);
}

}  // namespace telmi
