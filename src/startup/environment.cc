/*
 * Wraps getenv and setenv for the startup code.
 */
#include "startup/environment.h"

#include <cerrno>
#include <cstdlib>

#include "shell/app.h"
#include "signin/text.h"
#include "telmi/os_error.h"

namespace telmi {

std::optional<std::string> env_text(std::string_view name) {
  // getenv needs a NUL-terminated name, which a string_view does not promise.
  const std::string key(name);
  const char* value = std::getenv(key.c_str());
  if (value == nullptr) return std::nullopt;
  // Copied at once, since a later change to the environment may invalidate the pointer.
  std::string text(value);
  if (!signin::is_valid_utf8(text)) return std::nullopt;
  return text;
}

void set_env_to_one(const char* name) {
  if (setenv(name, "1", 1) != 0) {
    shell::abnormal_end(std::string("unable to set ") + name + ": " + os_error_text(errno));
  }
}

}  // namespace telmi
