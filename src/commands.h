// The bodies of the application's page commands. Each takes its arguments from the request and
// answers through its responder exactly once; the main-thread ones before they return.
#pragma once

#include "shell/app.h"
#include "shell/request.h"

namespace telmi {

using shell::App;
using shell::Request;

// Speech (main thread)
void tts_available(Request& request, const App& app);
void tts_speak(Request& request, const App& app);
void tts_stop(Request& request, const App& app);

// Own-page commands (main thread)
void telmi_gate_open(Request& request, const App& app);  // also telmi_gate_show
void telmi_app_ready(Request& request, const App& app);
void telmi_open_app_window(Request& request, const App& app);

// Windows (task bodies: run on the task runtime)
void telmi_window_ctl(Request& request, const App& app);
void telmi_open_window(Request& request, const App& app);

// Updater (main thread)
void telmi_update_begin(Request& request, const App& app);
void telmi_update_chunk(Request& request, const App& app);
void telmi_update_install(Request& request, const App& app);

// Shared sign-in: telmi_signin_state on the main thread, the others as task bodies.
void telmi_signin_state(Request& request, const App& app);
void telmi_signin_mint(Request& request, const App& app);
void telmi_signin_share(Request& request, const App& app);
void telmi_signin_forget(Request& request, const App& app);
void telmi_signin_forget_here(Request& request, const App& app);

}  // namespace telmi
