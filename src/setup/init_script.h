// The init scripts of the application's windows: page globals, then the desktop bridge.
#pragma once

#include <string>
#include <string_view>

namespace telmi {

// The desktop bridge text, unchanged.
std::string_view bridge_text();

// The main window's script: __TL_PANEL_URL, __TL_BOOT_LANG, the bridge.
std::string main_window_init_script(std::string_view start_address, std::string_view boot_language);

// A panel window's script: __TL_PANEL_URL, the bridge.
std::string panel_window_init_script(std::string_view panel_address);

}  // namespace telmi
