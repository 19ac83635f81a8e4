// The updater's pieces that speak to the shell: the progress event and the exit after an
// installer was started.
#pragma once

#include "progress.h"
#include "shell/app.h"

namespace telmi::update {

// Sends "telmi://update-progress" with the compact payload to every webview, then to native
// listeners.
shell::Status emit_update_progress(const shell::App& app, const UpdateProgress& progress);

// Body of the detached thread started after an installer: 0.9 s later the application ends
// with status 0, through its event loop or, when that no longer runs, directly.
void installer_exit_timer(shell::App app);

}  // namespace telmi::update
