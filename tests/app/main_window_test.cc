/*
 * Checks the window description built from a start address, a title and a script, without opening
 * a window. The address decides the content: a parsed address, the bundled page, or the end of the
 * process.
 */
#include <gtest/gtest.h>

#include "setup/app_setup.h"

namespace telmi {
namespace {

TEST(MainWindowSpec, CarriesTheMainWindowAttributes) {
  const auto spec = main_window_spec("https://app.telmi.test/app/marovi", "Orlenda", "script");
  EXPECT_EQ(spec.label, "main");
  ASSERT_TRUE(std::holds_alternative<weburl::Url>(spec.content));
  EXPECT_EQ(std::get<weburl::Url>(spec.content).href(), "https://app.telmi.test/app/marovi");
  EXPECT_EQ(spec.title, "Orlenda");
  EXPECT_EQ(spec.width, 1280);
  EXPECT_EQ(spec.height, 800);
  EXPECT_EQ(spec.min_size, (std::pair{480.0, 360.0}));
  EXPECT_TRUE(spec.maximized);
  EXPECT_TRUE(spec.visible);
  EXPECT_TRUE(spec.focused);
  EXPECT_FALSE(spec.drag_drop_handling);
  EXPECT_EQ(spec.init_scripts, std::vector<std::string>{"script"});
}

TEST(MainWindowSpec, OnlyAnHttpPrefixTakesTheAddressRoad) {
  // A leading blank, another scheme, an empty text and one shorter than the four-byte prefix all
  // lead to the bundled page instead of an error.
  for (const std::string address : {" https://app.telmi.test/", "file:///etc/passwd", "", "htt"}) {
    const auto spec = main_window_spec(address, "t", "s");
    ASSERT_TRUE(std::holds_alternative<shell::LocalPage>(spec.content)) << address;
    EXPECT_EQ(std::get<shell::LocalPage>(spec.content).path, "index.html");
  }
  // Any text that begins with the four bytes is parsed, even under another scheme.
  const auto spec = main_window_spec("httpx:opaque", "t", "s");
  ASSERT_TRUE(std::holds_alternative<weburl::Url>(spec.content));
  EXPECT_EQ(std::get<weburl::Url>(spec.content).scheme(), "httpx");
}

TEST(MainWindowSpecDeathTest, AnUnparsableHttpAddressEndsTheProcess) {
  // The text passes the prefix check but its bracket is never closed, so parsing fails. The
  // statement runs in a child process, whose stderr must contain the message.
  EXPECT_DEATH(main_window_spec("https://[bad", "t", "s"), "invalid start address");
}

}  // namespace
}  // namespace telmi
