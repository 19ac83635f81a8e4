// Evaluates JavaScript in a fresh JavaScriptCore context, as the webview would read it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace telmi::testing {

// The value of the script as a string (NUL characters included), or nullopt when it throws.
std::optional<std::string> eval_to_string(std::string_view script);

}  // namespace telmi::testing
