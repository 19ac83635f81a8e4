/*
 * Turns two command-line switches into console modes: command_line_mode picks one, and the
 * matching run function prints a single line and returns the exit code.
 */
#include "signin/modes.h"

#include <cstdio>
#include <string>

#include "signin/context.h"
#include "signin/signout.h"
#include "signin/store.h"

namespace signin {
namespace {

// The process ends right after; a line that cannot be written changes nothing else.
void print_line(std::FILE* stream, const std::string& line) noexcept {
  std::fputs(line.c_str(), stream);
  std::fflush(stream);
}

}  // namespace

int run_signin_state_mode() {
  const SigninContext context = make_signin_context();
  const auto stored = read_shared_record(context.key);
  // A failed read and an empty store both come out as signed out, and the exit code is 0 either
  // way.
  const bool signed_in = stored && stored->has_value();
  print_line(stdout, std::string("shared sign-in: ") + (signed_in ? "signed in" : "signed out") + "\n");
  return 0;
}

int run_signout_mode() {
  SigninContext context = make_signin_context();
  const auto outcome = sign_out_shared(context);
  if (!outcome) {
    print_line(stderr, "shared sign-in: sign-out failed (" + std::string(outcome.error().code()) + ")\n");
    return 2;
  }
  print_line(stdout, std::string("shared sign-in: signed out (") + (*outcome ? "record removed" : "no record") + ")\n");
  return 0;
}

CommandLineMode command_line_mode(std::span<const char* const> arguments) noexcept {
  bool signout = false;
  for (const char* argument : arguments) {
    if (!argument) continue;
    const std::string_view text(argument);
    if (text == "--telmi-signin-state") return CommandLineMode::SigninState;
    // Only noted, not returned, because a later --telmi-signin-state still wins: with both
    // switches, in either order, the result is SigninState.
    if (text == "--telmi-signout") signout = true;
  }
  return signout ? CommandLineMode::Signout : CommandLineMode::None;
}

}  // namespace signin
