// The setup hook: everything the application does once its event loop is ready.
#pragma once

#include <string>

#include "shell/app.h"
#include "telmi/expected.h"

namespace telmi {

// Registers the updater's state, builds the main window with its init script, media switches
// and permission policy, and installs the sign-out watch when shared sign-in is on.
telmi::expected<void, std::string> app_setup(const shell::App& app, std::string title, std::string start_address);

// The main window as it is built from the window address and its init script.
shell::WindowSpec main_window_spec(const std::string& window_address, std::string title, std::string init_script);

}  // namespace telmi
