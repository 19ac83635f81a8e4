// The command catalogue of the shell's core modules and the application's own command names.
#pragma once

#include <span>
#include <string_view>

namespace config::detail {

struct CoreModule {
  std::string_view name;                          // "window": manifest "core:window"
  std::span<const std::string_view> defaults;     // the default set, in the set's order
  std::span<const std::string_view> others;       // the rest of the catalogue
};

// In the order in which the default set of "core" includes their default sets.
std::span<const CoreModule> core_modules() noexcept;

// The application's twenty command names, in byte order.
std::span<const std::string_view> app_command_names() noexcept;

}  // namespace config::detail
