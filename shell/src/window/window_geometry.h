// Where a window is and how big, in physical pixels (logical pixels times the scale factor),
// and the monitors it may show on. Main thread only.
#pragma once

#include <utility>

#include "shell/body.h"
#include "shell/window.h"
#include "window/window_core.h"

namespace shell::detail {

int scale_of(const WindowCore& w);
// The logical size of the window's content: the one asked for until the window manager has
// applied it, else the toolkit's.
std::pair<int, int> logical_inner_size(const WindowCore& w);
Json inner_position(const WindowCore& w);
Json outer_position(const WindowCore& w);
Json inner_size(const WindowCore& w);
Json outer_size(const WindowCore& w);
Json webview_position(const WindowCore& w);
Json webview_size(const WindowCore& w);

// Each monitor as {name, size: {width, height}, position: {x, y}, scaleFactor}; null for none.
Json current_monitor(const WindowCore& w);
Json primary_monitor(const WindowCore& w);
Json available_monitors(const WindowCore& w);
Json monitor_from_point(const WindowCore& w, double x, double y);
Json cursor_position(const WindowCore& w);

Status center_window(WindowCore& w);

// Asks for the content size w.pending_size once more, or forgets it once the window manager
// has answered; run at every size change (resized) and state change of the window. Leaving the
// maximized or fullscreen state, a Wayland compositor hands the window back the size it had
// before (the toolkit counts its shadow in), over the size asked for meanwhile.
void settle_pending_size(WindowCore& w, bool resized);
// Whether the window is maximized or fullscreen.
bool fills_the_screen(const WindowCore& w);
// Asks for a content size of width x height logical pixels.
void request_size(WindowCore& w, int width, int height);

}  // namespace shell::detail
