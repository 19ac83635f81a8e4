/*
 * Two triggers feed one decision here: a focus event on the main window and a detached thread that
 * checks at a fixed interval. Both go through check_signed_out_elsewhere, which compares the
 * marker with the atomic from last_seen_signed_out_at(), so a sign-out handled by one trigger is
 * old news to the other. The boolean result matters only to the poll loop, which ends on false;
 * the focus listener drops it and stays installed.
 */
#include "signin/signout_watch.h"

#include <pthread.h>

#include <chrono>
#include <memory>
#include <thread>
#include <utility>

#include "setup/signin_hooks.h"
#include "shell/app.h"
#include "signin/directory.h"
#include "signin/last_seen.h"
#include "signin/signin_log.h"
#include "telmi/os_error.h"
#include "weburl/url.h"

namespace telmi {
namespace {

constexpr std::chrono::milliseconds kPollInterval{1500};
constexpr std::size_t kPollStackBytes = std::size_t{2} << 20;

// The lambdas capture the webview reference by value, so the callbacks do not depend on the
// argument's lifetime.
WatchedWebview watched(const shell::WebviewRef& webview) {
  return WatchedWebview{
      .clear_website_data = [webview] { (void)webview.clear_all_website_data(); },
      .navigate = [webview](const weburl::Url& url) { return webview.navigate(url).has_value(); },
      .answers = [webview] { return webview.current_url().has_value(); },
  };
}

struct PollThreadInput {
  shell::WindowRef main_window;
  std::string start_address;
};

// Takes ownership of raw at once, so the input is freed on every way out. Nothing may be thrown
// past this function: it is noexcept, and an escaping exception would end the process.
void* run_poll_thread(void* raw) noexcept {
  std::unique_ptr<PollThreadInput> input(static_cast<PollThreadInput*>(raw));
  try {
    sign_out_poll(std::move(input->main_window), std::move(input->start_address));
  } catch (...) {
    // Out of memory while checking: the watch ends, the application goes on.
  }
  return nullptr;
}

// Detached, unnamed, with a fixed 2 MiB stack rather than the stack limit's size.
void spawn_poll_thread(shell::WindowRef main_window, std::string start_address) {
  pthread_attr_t attributes;
  int error = pthread_attr_init(&attributes);
  if (error == 0) error = pthread_attr_setstacksize(&attributes, kPollStackBytes);
  if (error == 0) error = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  // The strings and the window move to the heap because this frame may be gone before the detached
  // thread reads them.
  auto input = std::make_unique<PollThreadInput>(PollThreadInput{std::move(main_window), std::move(start_address)});
  pthread_t thread{};
  if (error == 0) error = pthread_create(&thread, &attributes, run_poll_thread, input.get());
  pthread_attr_destroy(&attributes);
  if (error != 0) shell::abnormal_end("failed to spawn thread: " + os_error_text(error));
  (void)input.release();  // the thread owns it now
}

}  // namespace

// With last_seen 100 and marker 105, 105 is stored, the data cleared and the start address opened;
// the next check finds 105 > 105 false and only asks whether the webview answers. An unparsable
// start address also ends in that question, after the clearing.
bool act_on_signout_marker(std::int64_t marker, std::atomic<std::int64_t>& last_seen, std::string_view start_address,
                           const WatchedWebview& webview) {
  if (marker > last_seen.load()) {
    // Stored before acting, so a marker counts as handled even when the navigation fails.
    last_seen.exchange(marker);
    signin_log("signed out elsewhere: clearing this app's cookies and showing the sign-in wall");
    // Cleared first, so the reloaded page cannot find the old session.
    webview.clear_website_data();
    if (auto start = weburl::parse(start_address)) return webview.navigate(*start);
  }
  return webview.answers();
}

bool check_signed_out_elsewhere(const shell::WindowRef& main_window, std::string_view start_address) {
  const std::int64_t marker = signin::read_signed_out_at(signin::signin_dir());
  return act_on_signout_marker(marker, last_seen_signed_out_at(), start_address, watched(main_window.webview()));
}

void on_main_window_event(shell::WindowEvent event, const shell::WindowRef& main_window,
                          std::string_view start_address) {
  if (event == shell::WindowEvent::Focused) (void)check_signed_out_elsewhere(main_window, start_address);
}

void sign_out_poll(shell::WindowRef main_window, std::string start_address) {
  // Sleeps first, so the first check comes one interval after the start.
  do {
    std::this_thread::sleep_for(kPollInterval);
  } while (check_signed_out_elsewhere(main_window, start_address));
}

void install_sign_out_watch(const shell::WindowRef& main_window, const std::string& start_address) {
  // A window that cannot take the listener simply has no focus checks.
  (void)main_window.on_event([main_window, start_address](shell::WindowEvent event) {
    on_main_window_event(event, main_window, start_address);
  });
  spawn_poll_thread(main_window, start_address);
}

}  // namespace telmi
