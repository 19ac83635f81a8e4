#include "window/window_geometry.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

namespace shell::detail {

namespace {

GdkDisplay* display_of(const WindowCore& w) { return gtk_widget_get_display(GTK_WIDGET(w.window)); }

GdkWindow* gdk_of(const WindowCore& w) { return gtk_widget_get_window(GTK_WIDGET(w.window)); }

Json point(int x, int y) { return Json{{"x", x}, {"y", y}}; }
Json extent(int width, int height) { return Json{{"width", width}, {"height", height}}; }

// The content's logical size as the toolkit has it; the toolkit's window around it may carry a
// shadow and a title bar of its own.
std::pair<int, int> content_size(const WindowCore& w) {
  int width = 0, height = 0;
  gtk_window_get_size(w.window, &width, &height);
  return {width, height};
}

// The content plus the window manager's decorations around it.
std::pair<int, int> logical_outer_size(const WindowCore& w) {
  auto [width, height] = logical_inner_size(w);
  if (GdkWindow* gdk = gdk_of(w)) {
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    width += std::max(0, frame.width - gdk_window_get_width(gdk));
    height += std::max(0, frame.height - gdk_window_get_height(gdk));
  }
  return {width, height};
}

GdkMonitor* monitor_of(const WindowCore& w) {
  GdkDisplay* display = display_of(w);
  if (GdkWindow* gdk = gdk_of(w)) {
    if (GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, gdk)) return monitor;
  }
  if (GdkMonitor* primary = gdk_display_get_primary_monitor(display)) return primary;
  return gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr;
}

}  // namespace

std::pair<int, int> logical_inner_size(const WindowCore& w) {
  return w.pending_size ? *w.pending_size : content_size(w);
}

int scale_of(const WindowCore& w) { return gtk_widget_get_scale_factor(GTK_WIDGET(w.window)); }

Json inner_position(const WindowCore& w) {
  int x = 0, y = 0;
  if (GdkWindow* gdk = gdk_of(w)) gdk_window_get_origin(gdk, &x, &y);
  const int scale = scale_of(w);
  return point(x * scale, y * scale);
}

Json outer_position(const WindowCore& w) {
  GdkRectangle frame{};
  if (GdkWindow* gdk = gdk_of(w)) {
    gdk_window_get_frame_extents(gdk, &frame);
  } else {
    gtk_window_get_position(w.window, &frame.x, &frame.y);
  }
  const int scale = scale_of(w);
  return point(frame.x * scale, frame.y * scale);
}

Json inner_size(const WindowCore& w) {
  const auto [width, height] = logical_inner_size(w);
  const int scale = scale_of(w);
  return extent(width * scale, height * scale);
}

Json outer_size(const WindowCore& w) {
  const auto [width, height] = logical_outer_size(w);
  const int scale = scale_of(w);
  return extent(width * scale, height * scale);
}

Json webview_position(const WindowCore& w) {
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(GTK_WIDGET(w.webview), GTK_WIDGET(w.window), 0, 0, &x, &y);
  const int scale = scale_of(w);
  return point(x * scale, y * scale);
}

Json webview_size(const WindowCore& w) {
  GtkAllocation allocation{};
  gtk_widget_get_allocation(GTK_WIDGET(w.webview), &allocation);
  const int scale = scale_of(w);
  return extent(allocation.width * scale, allocation.height * scale);
}

namespace {

Json monitor_json(GdkMonitor* monitor) {
  if (monitor == nullptr) return nullptr;
  GdkRectangle geometry{};
  gdk_monitor_get_geometry(monitor, &geometry);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return Json{{"name", model ? Json(model) : Json(nullptr)},
              {"size", extent(geometry.width * scale, geometry.height * scale)},
              {"position", point(geometry.x * scale, geometry.y * scale)},
              {"scaleFactor", scale}};
}

}  // namespace

Json current_monitor(const WindowCore& w) { return monitor_json(monitor_of(w)); }

Json primary_monitor(const WindowCore& w) {
  return monitor_json(gdk_display_get_primary_monitor(display_of(w)));
}

Json available_monitors(const WindowCore& w) {
  GdkDisplay* display = display_of(w);
  Json list = Json::array();
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
  }
  return list;
}

Json monitor_from_point(const WindowCore& w, double x, double y) {
  GdkDisplay* display = display_of(w);
  // The page speaks physical pixels; the toolkit places monitors in logical ones.
  const int scale = std::max(1, scale_of(w));
  const int lx = static_cast<int>(x) / scale;
  const int ly = static_cast<int>(y) / scale;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle geometry{};
    gdk_monitor_get_geometry(monitor, &geometry);
    if (lx >= geometry.x && lx < geometry.x + geometry.width && ly >= geometry.y && ly < geometry.y + geometry.height) {
      return monitor_json(monitor);
    }
  }
  return nullptr;
}

Json cursor_position(const WindowCore& w) {
  GdkSeat* seat = gdk_display_get_default_seat(display_of(w));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  int x = 0, y = 0;
  if (pointer != nullptr) gdk_device_get_position(pointer, nullptr, &x, &y);
  const int scale = scale_of(w);
  return point(x * scale, y * scale);
}

namespace {

constexpr int kFillsTheScreen = GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN;
// Leaving such a state takes a state change and a burst of size changes, in which a window
// manager may replay older sizes and a compositor hand the old size back some tens of
// milliseconds later; the size is looked at 120 ms after the first of them, and again every
// 120 ms until it is applied, the retries are spent or the time is up.
constexpr int kHeldSizeRetries = 4;
constexpr std::int64_t kHeldSizeMicroseconds = 1'000'000;
constexpr guint kSettledMilliseconds = 120;

gboolean check_held_size(gpointer data) noexcept {
  const auto core = static_cast<std::weak_ptr<WindowCore>*>(data)->lock();
  if (!core || core->window == nullptr || !core->held_size) return G_SOURCE_REMOVE;
  WindowCore& w = *core;
  auto& held = *w.held_size;
  if (fills_the_screen(w)) {
    held.check_source = 0;
    return G_SOURCE_REMOVE;
  }
  if (content_size(w) == held.size || held.retries == 0 || g_get_monotonic_time() > held.until_us) {
    // Applied, or answered for good with a size of the window manager's own (a minimum, the
    // screen): nothing is pending any more, and a later change of size is the user's.
    held.check_source = 0;
    w.held_size.reset();
    w.pending_size.reset();
    return G_SOURCE_REMOVE;
  }
  --held.retries;
  // The toolkit sends no request for the size it asked for last, even when the compositor has
  // since handed another one back: then it is asked for one pixel wider first.
  const bool same_again = held.last_request == held.size;
  held.last_request = {held.size.first + (same_again ? 1 : 0), held.size.second};
  gtk_window_resize(w.window, held.last_request.first, held.last_request.second);
  // A size the toolkit bounds to the window's minimum brings no change and so no event: the
  // next look comes on its own.
  return G_SOURCE_CONTINUE;
}

// Forgets the held size with the look at it that may still be due, which would otherwise spend
// a later held size's retry before its own burst had settled.
void drop_held_size(WindowCore& w) {
  if (w.held_size && w.held_size->check_source != 0) g_source_remove(w.held_size->check_source);
  w.held_size.reset();
}

}  // namespace

bool fills_the_screen(const WindowCore& w) { return (w.state & kFillsTheScreen) != 0; }

void request_size(WindowCore& w, int width, int height) {
  w.pending_size = std::pair{width, height};
  drop_held_size(w);
  if (fills_the_screen(w)) w.held_size = WindowCore::HeldSize{{width, height}, 0, kHeldSizeRetries, {width, height}};
  gtk_window_resize(w.window, width, height);
}

void settle_pending_size(WindowCore& w, bool resized) {
  // Until the window has left the state, its sizes tell nothing: a fullscreen window even has
  // no title bar, so that its content can look as large as asked for and shrink once it returns.
  if (w.window == nullptr || fills_the_screen(w)) return;
  const auto content = content_size(w);
  if (w.held_size) {
    auto& held = *w.held_size;
    const std::int64_t now = g_get_monotonic_time();
    if (held.until_us == 0) held.until_us = now + kHeldSizeMicroseconds;
    if (now > held.until_us) {
      drop_held_size(w);
    } else if (held.check_source == 0) {
      held.check_source = g_timeout_add_full(G_PRIORITY_DEFAULT, kSettledMilliseconds, check_held_size,
                                             std::make_unique<std::weak_ptr<WindowCore>>(core_of(w.webview)).release(),
                                             free_weak_core);
    }
  }
  // Applied, or answered with a size of the window manager's own (a minimum, the screen).
  if (w.pending_size && (content == *w.pending_size || (resized && !w.held_size))) w.pending_size.reset();
}

Status center_window(WindowCore& w) {
  GdkMonitor* monitor = monitor_of(w);
  if (monitor == nullptr) return telmi::unexpected(std::string("the window is on no monitor"));
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  const auto [width, height] = logical_outer_size(w);
  gtk_window_move(w.window, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
  return {};
}

}  // namespace shell::detail
