// One window with its single webview, as the shell keeps it. The label never changes; the
// toolkit objects and everything marked "main thread" are touched only on the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/window.h"

namespace shell::detail {

struct AppCore;

struct DragState {
  bool inside = false;    // a drag of files is over the window
  bool dropping = false;
  guint leave_source = 0;  // a leave waiting to see whether a drop follows
  int last_x = 0, last_y = 0;
  std::vector<std::string> paths;
  bool paths_known = false;
  // A uri-list drag whose entries name no file (a link from a browser): left to the page
  // until it leaves or drops.
  GdkDragContext* declined = nullptr;
};

struct WindowCore {
  WindowCore(AppCore& app_in, std::string label_in) : app(app_in), label(std::move(label_in)) {}

  AppCore& app;
  const std::string label;
  std::atomic<bool> alive{true};

  // Main thread.
  GtkWindow* window = nullptr;     // owned by the toolkit until it is destroyed
  WebKitWebView* webview = nullptr;  // owned by the window
  // Counts the top frame's committed loads; an answer made for an earlier page is dropped.
  std::uint64_t page_generation = 0;
  // The address of the document the top frame shows. The toolkit's own address moves to the
  // next page as soon as a navigation starts, while the old page still runs: a caller must be
  // judged by the page that called.
  std::string committed_address;
  bool provisional_load = false;
  // The committed address, or the toolkit's while nothing has been committed yet.
  std::string page_address() const;
  // The page's event listeners: event name -> listener ids of the page API.
  std::map<std::string, std::set<std::uint64_t>, std::less<>> page_listeners;
  std::vector<std::function<void(WindowEvent)>> event_listeners;
  GdkWindowState state = GdkWindowState(0);
  // A size asked for but not yet applied by the window manager, so that centring right after
  // resizing uses the new size.
  std::optional<std::pair<int, int>> pending_size;
  // A size asked for while the window filled the screen, held for a moment after it has left
  // that state against the old size the compositor may hand back (settle_pending_size).
  struct HeldSize {
    std::pair<int, int> size;
    std::int64_t until_us = 0;  // monotonic; 0 until the window has left the state
    int retries = 0;
    std::pair<int, int> last_request;
    guint check_source = 0;  // a look at the size once the window's size changes have settled
  };
  std::optional<HeldSize> held_size;
  DragState drag;
  // Calls dropped for a missing or wrong invoke key, held unanswered until the page goes so
  // that their promises never settle; bounded, since a hostile frame could post without end,
  // and kept small, since WebKit holds some 16 KB behind each scheme request left open.
  std::deque<std::shared_ptr<void>> dropped_calls;
  static constexpr std::size_t kMaxDroppedCalls = 64;
  void hold_dropped(std::shared_ptr<void> call) {
    if (dropped_calls.size() == kMaxDroppedCalls) dropped_calls.pop_front();
    dropped_calls.push_back(std::move(call));
  }

  bool listens(std::string_view event) const {
    auto found = page_listeners.find(event);
    return found != page_listeners.end() && !found->second.empty();
  }
  void notify(WindowEvent event);
};

// The page that made a call, as it was then: its answer is for that page only, not for the next
// document of the same window nor for a window that has gone. Main thread.
class CallingPage {
 public:
  explicit CallingPage(const std::shared_ptr<WindowCore>& window)
      : window_(window), generation_(window->page_generation) {}
  // Whether the window still shows the page that called.
  bool still_there() const {
    const auto core = window_.lock();
    return core && core->webview != nullptr && core->page_generation == generation_;
  }

 private:
  std::weak_ptr<WindowCore> window_;
  std::uint64_t generation_;
};

// The core of the window that shows this webview, or none.
std::shared_ptr<WindowCore> core_of(WebKitWebView* webview);
void attach_core(WebKitWebView* webview, const std::shared_ptr<WindowCore>& core);
// Frees a std::weak_ptr<WindowCore> that was handed to GLib as data (made with make_unique).
void free_weak_core(gpointer data) noexcept;

// What window labels and event names are made of: ASCII letters, digits, '-', '/', ':' and '_'.
inline bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
         c == ':' || c == '_';
}

// The text every operation on a window that is gone answers.
inline constexpr std::string_view kWindowGone = "the window no longer exists";

}  // namespace shell::detail
