// The updater's pieces that speak to the shell: the progress event and the exit after an
// installer was started.
#pragma once

#include <string_view>

#include "progress.h"
#include "shell/app.h"

namespace telmi::update {

// Sends "telmi://update-progress" with the compact payload to every webview, then to native
// listeners.
shell::Status emit_update_progress(const shell::App& app, const UpdateProgress& progress);

// Body of the detached thread started after an installer: 0.9 s later the application ends
// with status 0, through its event loop or, when that no longer runs, directly.
void installer_exit_timer(shell::App app);

// The body of telmi_update_install, with the publisher's key as PEM text: the command passes
// the key this build trusts.
void install_update(shell::Request& request, const shell::App& app, std::string_view publisher_key_pem);

}  // namespace telmi::update
