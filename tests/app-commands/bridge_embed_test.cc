#include <gtest/gtest.h>

#include <string>

#include "embedded/desktop_bridge_script.h"
#include "telmi/build_settings.h"

namespace {

TEST(BridgeScript, CarriesThePlatformDomainOfThisBuild) {
  const std::string_view script = telmi::embedded::desktop_bridge_script();
  const std::string line = "var PLATFORM_DOMAIN = \"" + std::string(telmi::settings::kPlatformDomain) + "\";";
  EXPECT_NE(script.find(line), std::string_view::npos);
  EXPECT_EQ(script.find("@PLATFORM_DOMAIN@"), std::string_view::npos);
}

}  // namespace
