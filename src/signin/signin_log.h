// The sign-in log: one line on standard error per event, never carrying a token or a ticket.
#pragma once

#include <string_view>

namespace telmi {

// Writes "[telmi-signin] " + message + line feed in one write, so that lines of concurrent
// jobs never interleave.
void signin_log(std::string_view message) noexcept;

}  // namespace telmi
