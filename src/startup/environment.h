// Reading and setting the process environment.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace telmi {

// Looks a variable up as Unicode text: nullopt when it is unset or not valid UTF-8.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment as an EnvLookup.
std::optional<std::string> env_text(std::string_view name);

// Sets the variable to "1", replacing any value; the process ends abnormally when the system
// refuses. Only safe while the main thread is the only thread.
void set_env_to_one(const char* name);

}  // namespace telmi
