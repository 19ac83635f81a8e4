/*
 * Checks which start addresses are taken and which give way to the built-in one.
 */
#include <gtest/gtest.h>

#include <telmi/build_settings.h>

#include "startup/start_address.h"

namespace telmi {
namespace {

TEST(StartAddress, AcceptsHttpsOnThePanelHostExactlyAsTyped) {
  // The test build's panel host is app.telmi.test.
  const std::string accepted[] = {
      "https://app.telmi.test/app/marovi",
      "https://app.telmi.test:8443/other/path?q=1#frag",
      "https://user:pw@app.telmi.test/",
      "HTTPS://APP.Telmi.TEST/App",
      " https://app.telmi.test/leading-blank",
      "https://app.telmi.test/\ttab\nline feed",
      "https://app.telmi.test/\x01",
  };
  for (const auto& candidate : accepted) {
    // The result is compared with the input itself, so upper-case letters, the leading blank and
    // the tab must survive: the parsed form serves for the decision only.
    EXPECT_EQ(start_address_from(candidate), candidate) << candidate;
  }
}

TEST(StartAddress, FallsBackToTheBuiltInAddress) {
  const std::string builtin(settings::kBuiltinStartAddress);
  // Refused are other schemes, other hosts, relative texts, a missing value and bytes that are not
  // UTF-8. The panel host counts only as the whole host, not as the start of a longer one or as
  // part of a query.
  const std::optional<std::string> refused[] = {
      std::nullopt,
      "http://app.telmi.test/app/marovi",
      "https://play.telmi.test/app/marovi",
      "https://app.telmi.test.evil.example/",
      "https://evil.example/?https://app.telmi.test/",
      "/app/marovi",
      "marovi",
      "",
      "wss://app.telmi.test/",
      "https://app.telmi.test/\xff",
  };
  for (const auto& candidate : refused) {
    EXPECT_EQ(start_address_from(candidate), builtin) << candidate.value_or("<none>");
  }
}

}  // namespace
}  // namespace telmi
