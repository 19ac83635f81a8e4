// Ends the shared sign-in for every desktop app of the platform this user runs here.
#pragma once

#include "signin/context.h"
#include "signin/error.h"
#include "telmi/expected.h"

namespace signin {

// Under the device lock: tells the platform (when a record was stored), deletes the record
// and raises the sign-out marker. True when a valid record was stored and is now removed.
// Fails only with Busy (lock not taken) or NoVault (credential store failed); the marker is
// then unchanged.
[[nodiscard]] telmi::expected<bool, SigninError> sign_out_shared(SigninContext& context);

}  // namespace signin
