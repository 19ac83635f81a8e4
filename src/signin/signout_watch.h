// The sign-out watch: a sign-out anywhere on the machine raises the marker; this process then
// clears its main webview's website data and shows the start address, where the page finds
// itself signed out.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "shell/window.h"

namespace telmi {

// What the watch does to the main webview; each call tells whether the webview answered.
struct WatchedWebview {
  std::function<void()> clear_website_data;  // its failure does not matter
  std::function<bool(const weburl::Url&)> navigate;
  std::function<bool()> answers;  // the webview (and the event loop) still there
};

// The decision for one marker value read. True while the watch should go on.
bool act_on_signout_marker(std::int64_t marker, std::atomic<std::int64_t>& last_seen, std::string_view start_address,
                           const WatchedWebview& webview);

// Reads the marker afresh (no lock) and acts on it for the main window.
bool check_signed_out_elsewhere(const shell::WindowRef& main_window, std::string_view start_address);

// The main window's event listener: a focus gain checks at once.
void on_main_window_event(shell::WindowEvent event, const shell::WindowRef& main_window,
                          std::string_view start_address);

// The poll thread's body: a check every 1.5 s until the first one that answers no.
void sign_out_poll(shell::WindowRef main_window, std::string start_address);

}  // namespace telmi
