/*
 * Picks the launch mode by searching the argument list for two fixed options, so their position on
 * the command line does not matter.
 */
#include "startup/command_line.h"

#include <algorithm>

namespace telmi {

LaunchMode launch_mode(const std::vector<std::string>& command_line) {
  const auto has = [&](std::string_view option) {
    return std::find(command_line.begin(), command_line.end(), option) != command_line.end();
  };
  if (has("--telmi-signin-state")) return LaunchMode::SigninState;
  if (has("--telmi-signout")) return LaunchMode::Signout;
  return LaunchMode::Windowed;
}

}  // namespace telmi
