// Events pushed to pages and to native listeners. Main thread.
#pragma once

#include <string_view>

#include "app_core.h"
#include "window/window_core.h"

namespace shell::detail {

// Event names: ASCII letters, digits, '-', '/', ':' and '_' ("telmi://update-progress").
telmi::expected<void, std::string> check_event_name(std::string_view event);

// To the page of one window, when it listens to the event.
void deliver_to_page(WindowCore& window, std::string_view event, const Json& payload);
void deliver_to_native(AppCore& app, std::string_view event, const Json& payload);
// Every page, then the native listeners.
void deliver_everywhere(AppCore& app, std::string_view event, const Json& payload);
// The same, with the pages given payload_text (the JSON text of payload) as it stands.
void deliver_everywhere_text(AppCore& app, std::string_view event, std::string_view payload_text, const Json& payload);

NamedModule event_module();

}  // namespace shell::detail
