#include "startup/shared_signin_switch.h"

#include "startup/environment.h"
#include "startup/unicode_text.h"

namespace telmi {

bool shared_signin_enabled() {
  const auto value = env_text("TELMI_SHARED_SIGNIN");
  return !(value && trim_white_space(*value) == "0");
}

}  // namespace telmi
