/*
 * Compares the launch mode chosen for a whole command line with the expected one, row by row.
 */
#include <gtest/gtest.h>

#include "startup/command_line.h"

namespace telmi {
namespace {

struct ModeCase {
  std::vector<std::string> command_line;
  LaunchMode expected;
};

TEST(LaunchMode, StateQueryWinsAndOnlyWholeOptionsCount) {
  // The state query beats the sign-out option in either order. The first element is examined too:
  // "--telmi-signout" alone gives Signout. A suffix such as "=1", other letter case or a leading
  // blank makes it a different text, and the app opens its window.
  const ModeCase cases[] = {
      {{"telmi-marovi"}, LaunchMode::Windowed},
      {{"telmi-marovi", "https://app.telmi.test/x"}, LaunchMode::Windowed},
      {{"telmi-marovi", "a", "b", "--telmi-signin-state"}, LaunchMode::SigninState},
      {{"telmi-marovi", "--telmi-signout", "--telmi-signin-state"}, LaunchMode::SigninState},
      {{"telmi-marovi", "--telmi-signin-state", "--telmi-signout"}, LaunchMode::SigninState},
      {{"--telmi-signout"}, LaunchMode::Signout},
      {{"telmi-marovi", "x", "--telmi-signout"}, LaunchMode::Signout},
      {{"telmi-marovi", "--telmi-signout=1"}, LaunchMode::Windowed},
      {{"telmi-marovi", "--TELMI-SIGNIN-STATE"}, LaunchMode::Windowed},
      {{"telmi-marovi", " --telmi-signout"}, LaunchMode::Windowed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(launch_mode(c.command_line), c.expected) << ::testing::PrintToString(c.command_line);
  }
}

}  // namespace
}  // namespace telmi
