// Building a window with its one webview. Main thread.
#pragma once

#include "app_core.h"
#include "shell/window.h"

namespace shell::detail {

telmi::expected<WindowRef, std::string> build_window(AppCore& app, WindowSpec spec);

// Labels name windows in commands, events and the permission tables.
telmi::expected<void, std::string> check_label(std::string_view label);

// The local content address of an embedded page.
std::string local_page_address(std::string_view path);

}  // namespace shell::detail
