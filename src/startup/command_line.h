// What the command line asks the process to do before anything of the windowed app starts.
#pragma once

#include <string>
#include <vector>

namespace telmi {

enum class LaunchMode { SigninState, Signout, Windowed };

// Every element counts, the program name included; only whole, case-sensitive matches do.
// The state query wins over the sign-out when both are present.
LaunchMode launch_mode(const std::vector<std::string>& command_line);

}  // namespace telmi
