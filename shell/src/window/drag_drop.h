// The shell's own handling of file drops: when a window has it on, files dragged onto the
// window are reported to its page as events and never reach the page's drop handlers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "window/window_core.h"

namespace shell::detail {

inline constexpr std::string_view kDragEnter = "telmi://drag-enter";
inline constexpr std::string_view kDragOver = "telmi://drag-over";
inline constexpr std::string_view kDragDrop = "telmi://drag-drop";
inline constexpr std::string_view kDragLeave = "telmi://drag-leave";

void start_drag_drop(WindowCore& window);
void stop_drag_drop(WindowCore& window);

// The local paths of a text/uri-list selection; entries that are not file: URIs are skipped.
std::vector<std::string> paths_of_uri_list(std::string_view uri_list);

}  // namespace shell::detail
