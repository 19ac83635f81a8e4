// Admission and routing of one decoded page call, on the main thread: the tables decide, then
// a core module or the application's handler takes the request.
#pragma once

#include <memory>

#include "app_core.h"
#include "ipc/caller.h"
#include "ipc/decode.h"
#include "shell/request.h"
#include "window/window_core.h"

namespace shell::detail {

void handle_call(AppCore& app, const std::shared_ptr<WindowCore>& window, ipc::DecodedCall call,
                 const ipc::CallerAddress& caller, Responder responder);

// The one line a call without the right invoke key leaves; it never carries the key.
void note_dropped_call(std::string_view road);

}  // namespace shell::detail
