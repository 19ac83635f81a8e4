#pragma once

#include <span>
#include <string_view>

namespace signin {
// The two command-line modes; each prints its one line and returns the exit status.
int run_signin_state_mode();
int run_signout_mode();

// Which mode a command line asks for: every element counts, the program name included, each
// compared whole and case-sensitively; the state option wins over the sign-out option.
enum class CommandLineMode { None, SigninState, Signout };
CommandLineMode command_line_mode(std::span<const char* const> arguments) noexcept;
}  // namespace signin
