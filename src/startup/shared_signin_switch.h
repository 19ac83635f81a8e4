#pragma once

namespace telmi {

// Shared sign-in is on unless TELMI_SHARED_SIGNIN is "0" after trimming; read at every call.
bool shared_signin_enabled();

}  // namespace telmi
