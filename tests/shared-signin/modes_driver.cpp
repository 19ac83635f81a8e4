// Stands in for the application's entry point in the tests: the same command-line scan, the
// same two modes, and nothing else.
#include <span>

#include "signin/modes.h"

int main(int argc, char** argv) {
  switch (signin::command_line_mode(std::span<const char* const>(argv, static_cast<std::size_t>(argc)))) {
    case signin::CommandLineMode::SigninState:
      return signin::run_signin_state_mode();
    case signin::CommandLineMode::Signout:
      return signin::run_signout_mode();
    case signin::CommandLineMode::None:
      break;
  }
  return 64;
}
