// What start-up takes from the application's side of shared sign-in.
#pragma once

#include <string>

#include "shell/app.h"
#include "shell/window.h"

namespace telmi {

// The hand-off address when a stored sign-in could be handed to the page, else the start
// address. Never fails; logs its own outcome.
std::string start_handoff(const std::string& start_address);

// Watches the sign-out marker for the main window (focus events and a poll thread).
void install_sign_out_watch(const shell::WindowRef& main_window, const std::string& start_address);

}  // namespace telmi
