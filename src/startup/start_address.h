// The address the main window shows when no hand-off happens.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace telmi {

// BUILTIN_START_ADDRESS, or the candidate exactly as typed when it parses as an https address
// on the panel's host. The candidate is the first argument after the program name.
std::string start_address_from(std::optional<std::string_view> candidate);

}  // namespace telmi
