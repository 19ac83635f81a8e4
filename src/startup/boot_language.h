// The two-letter language the page starts in, from the C locale variables.
#pragma once

#include <string>

#include "startup/environment.h"

namespace telmi {

// Lower case and exactly two bytes long, or empty. LANGUAGE is not consulted.
std::string boot_language();
std::string boot_language(const EnvLookup& env);

}  // namespace telmi
