/*
 * Puts one value at a time into the environment variable through ScopedEnv and compares what the
 * switch reports with the row's flag. The table runs as a parameterized suite, and a separate test
 * changes the variable between two calls.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "scoped_env.h"
#include "startup/shared_signin_switch.h"

namespace {

struct SwitchCase {
  const char* name;
  // nullopt leaves the variable unset, which is a case apart from the empty string, though both
  // read as on.
  std::optional<std::string> value;
  bool on;
};

// Test names carry the case's name rather than its bytes.
void PrintTo(const SwitchCase& row, std::ostream* out) { *out << row.name; }

class SharedSigninSwitch : public testing::TestWithParam<SwitchCase> {};

TEST_P(SharedSigninSwitch, OnlyZeroAfterTrimmingTurnsItOff) {
  const telmi::testing::ScopedEnv env("TELMI_SHARED_SIGNIN", GetParam().value);
  EXPECT_EQ(telmi::shared_signin_enabled(), GetParam().on);
}

INSTANTIATE_TEST_SUITE_P(
    Values, SharedSigninSwitch,
    testing::Values(SwitchCase{"unset", std::nullopt, true}, SwitchCase{"empty", "", true},
                    SwitchCase{"zero", "0", false}, SwitchCase{"zero_in_spaces", " 0 ", false},
                    SwitchCase{"zero_in_unicode_blanks", "\u00a0\u30000\t\n", false},
                    SwitchCase{"double_zero", "00", true}, SwitchCase{"off", "off", true},
                    SwitchCase{"false", "false", true}, SwitchCase{"zero_width_space_is_no_blank", "0\u200b", true},
                    SwitchCase{"not_unicode", "0\xff", true}, SwitchCase{"lone_invalid_byte", "\xff", true}),
    [](const testing::TestParamInfo<SwitchCase>& row) { return std::string(row.param.name); });

// Nothing is cached: a change between two uses is seen by the second.
TEST(SharedSigninSwitchReads, AtEveryCall) {
  telmi::testing::ScopedEnv env("TELMI_SHARED_SIGNIN", "0");
  EXPECT_FALSE(telmi::shared_signin_enabled());
  env.set("TELMI_SHARED_SIGNIN", "1");
  EXPECT_TRUE(telmi::shared_signin_enabled());
}

}  // namespace
