// The toolkit callbacks through which page calls and local pages arrive. Main thread.
#pragma once

#include <webkit2/webkit2.h>

#include "app_core.h"
#include "window/window_core.h"

namespace shell::detail {

inline constexpr const char* kMessageChannel = "ipc";
// The script world of the message road's handler: only the shell's own script runs in it.
inline constexpr const char* kMessageWorld = "telmi-ipc";

// data: the AppCore.
void on_ipc_scheme_request(WebKitURISchemeRequest* request, gpointer data) noexcept;
void on_local_scheme_request(WebKitURISchemeRequest* request, gpointer data) noexcept;

// Connects the script-message road of one webview's content manager.
void connect_message_road(WebKitUserContentManager* manager, const std::shared_ptr<WindowCore>& window);

}  // namespace shell::detail
