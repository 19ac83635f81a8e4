// The one web context every webview shares: its data directory, cookie file, sandbox and the
// shell's URI schemes. Main thread.
#pragma once

#include <string>

#include "app_core.h"
#include "telmi/expected.h"

namespace shell::detail {

// The webview data directory: the identifier under the user's data directory, created with
// any missing parents. Fails with the system's error text.
telmi::expected<std::string, std::string> prepare_data_directory(const std::string& identifier);

// Made on first use with the data directory given then.
WebKitWebContext* web_context(AppCore& app, const std::string& data_directory);

}  // namespace shell::detail
