/*
 * Tries three locale variables in order and takes the first whose language part is two bytes long.
 */
#include "startup/boot_language.h"

#include "startup/unicode_text.h"

namespace telmi {

std::string boot_language(const EnvLookup& env) {
  for (const std::string_view name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const auto value = env(name);
    if (!value) continue;
    const std::string_view whole(*value);
    // "fa_IR.UTF-8" gives "fa"; "C" stays one byte long, so the next variable is tried.
    const auto language = to_lower_full(whole.substr(0, whole.find_first_of("_.-@")));
    if (language.size() == 2) return language;
  }
  return {};
}

std::string boot_language() { return boot_language(EnvLookup(env_text)); }

}  // namespace telmi
