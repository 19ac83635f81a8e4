/*
 * Checks the line written to stderr when an exception escapes from a callback, and the text taken
 * from that exception. Standard exceptions add their message; other thrown values, such as an int,
 * give a line without one.
 */
#include "escaped_exception.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using shell::detail::escaped_exception_text;
using shell::detail::report_escaped_exception;

// The reporter is not handed the exception, so it has to be called inside the catch block, while
// the exception is still the current one.
template <class Thrown>
std::string reported(const Thrown& thrown, std::string_view where, std::string_view name) {
  testing::internal::CaptureStderr();
  try {
    throw thrown;
  } catch (...) {
    report_escaped_exception(where, name);
  }
  return testing::internal::GetCapturedStderr();
}

TEST(EscapedException, OneLineWithTheTextWhenTheExceptionHasOne) {
  EXPECT_EQ(reported(std::runtime_error("boom"), "command", "telmi_x"),
            "command telmi_x ended with an exception: boom\n");
  EXPECT_EQ(reported(std::runtime_error("boom"), "a main-thread call", ""),
            "a main-thread call ended with an exception: boom\n");
  EXPECT_EQ(reported(42, "a listener of", "noise"), "a listener of noise ended with an exception\n");
}

TEST(EscapedException, TextOnlyForStandardExceptions) {
  try {
    throw std::logic_error("bad");
  } catch (...) {
    EXPECT_EQ(escaped_exception_text(), "bad");
  }
  try {
    throw 5;
  } catch (...) {
    EXPECT_EQ(escaped_exception_text(), std::nullopt);
  }
}

}  // namespace
