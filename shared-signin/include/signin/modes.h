#pragma once

namespace signin {
// The two command-line modes; each prints its one line and returns the exit status.
int run_signin_state_mode();
int run_signout_mode();
}  // namespace signin
