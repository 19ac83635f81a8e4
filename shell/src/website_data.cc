// Clearing a webview's website data. The toolkit reports completion through the main loop, so
// the main thread keeps the loop turning while it waits, and another thread simply waits.
#include <future>
#include <memory>

#include "app_core.h"
#include "main_op.h"
#include "window/window_core.h"

namespace shell {

namespace {

using Done = std::function<void(Status)>;

// Takes back ownership of the callback that start_clear() released, so it is freed on both
// outcomes.
void on_cleared(GObject* source, GAsyncResult* result, gpointer data) noexcept {
  const std::unique_ptr<Done> done(static_cast<Done*>(data));
  GErrorOut error;
  const gboolean cleared =
      webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, error.out());
  if (!cleared) {
    (*done)(telmi::unexpected(std::string("clearing the website data failed: ") + error.message()));
  } else {
    (*done)(Status{});
  }
}

// Calls `done` once: at once, before returning, when there is no data manager, otherwise later
// from the main loop.
void start_clear(detail::WindowCore& core, Done done) {
  WebKitWebsiteDataManager* manager = webkit_web_view_get_website_data_manager(core.webview);
  if (manager == nullptr) {
    done(telmi::unexpected(std::string("the webview has no website data manager")));
    return;
  }
  // A time span of 0 clears data of any age. The released callback belongs to on_cleared from here
  // on.
  webkit_website_data_manager_clear(manager, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr, on_cleared,
                                    std::make_unique<Done>(std::move(done)).release());
}

}  // namespace

Status WebviewRef::clear_all_website_data() const {
  std::shared_ptr<detail::WindowCore> core = core_.lock();
  if (!core || !core->alive) return telmi::unexpected(std::string(detail::kWindowGone));

  if (on_main_thread()) {
    if (core->webview == nullptr) return telmi::unexpected(std::string(detail::kWindowGone));
    // Stays empty until the callback stores a status, which ends the wait below. Each turn of the
    // loop blocks until there is work and also dispatches unrelated events, so other handlers can
    // run inside this call.
    auto outcome = std::make_shared<std::optional<Status>>();
    start_clear(*core, [outcome](Status status) { *outcome = std::move(status); });
    while (!outcome->has_value()) g_main_context_iteration(nullptr, TRUE);
    return std::move(**outcome);
  }

  // Without a running loop nobody would take up the posted request, so the call is refused instead
  // of blocking.
  if (!core->app.loop_running) return telmi::unexpected(std::string(detail::kLoopNotRunning));
  // Shared because std::function needs a callable that can be copied, and a promise can only be
  // moved.
  auto promise = std::make_shared<std::promise<Status>>();
  auto future = promise->get_future();
  post_to_main([core, promise] {
    // The window may have gone between posting and running, so the webview is checked here, on the
    // main thread; the captured `core` keeps the object itself alive.
    if (core->webview == nullptr) {
      promise->set_value(telmi::unexpected(std::string(detail::kWindowGone)));
      return;
    }
    start_clear(*core, [promise](Status status) { promise->set_value(std::move(status)); });
  });
  try {
    return future.get();
  } catch (const std::future_error&) {  // the loop ended before it ran the request
    return telmi::unexpected(std::string(detail::kLoopNotRunning));
  }
}

}  // namespace shell
