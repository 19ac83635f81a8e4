/*
 * Turns one environment variable into a switch that an unset or non-UTF-8 value leaves on.
 */
#include "startup/shared_signin_switch.h"

#include "signin/text.h"
#include "startup/environment.h"

namespace telmi {

bool shared_signin_enabled() {
  const auto value = env_text("TELMI_SHARED_SIGNIN");
  return !(value && signin::trim_unicode_white_space(*value) == "0");
}

}  // namespace telmi
