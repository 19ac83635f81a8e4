#include <gtest/gtest.h>

#include "commands/window_rules.h"

namespace telmi {
namespace {

TEST(PanelWindowLabel, KeepsAsciiLettersDigitsUnderscoreAndHyphen) {
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, "telmi-game"},
      {"", "telmi-game"},
      {"تلمی", "telmi-game"},
      {" !@#.", "telmi-game"},
      {"telmi-vorta-7", "telmi-vorta-7"},
      {"My Window #1 (é)", "MyWindow1"},
      {"private_بازی-x", "private_-x"},
      {std::string(60, 'x'), std::string(48, 'x')},
      {"é" + std::string(50, 'a'), std::string(48, 'a')},
      {std::string(48, 'b') + "-c", std::string(48, 'b')},
  };
  for (const auto& [requested, expected] : cases) {
    EXPECT_EQ(panel_window_label(requested), expected) << requested.value_or("<none>");
  }
}

struct SizeCase {
  std::optional<double> requested;
  SizeBounds bounds;
  double expected;
};

TEST(BoundedSize, AppliesDefaultsAndBoundsAndKeepsFractions) {
  const SizeCase cases[] = {
      {std::nullopt, kResizeWidth, 1280}, {std::nullopt, kResizeHeight, 800},
      {100, kResizeWidth, 320},           {10000, kResizeHeight, 4320},
      {1000.75, kResizeWidth, 1000.75},   {-5, kResizeHeight, 240},
      {std::nullopt, kPanelWidth, 1280},  {std::nullopt, kPanelHeight, 800},
      {100, kPanelWidth, 480},            {100, kPanelHeight, 360},
      {9000, kPanelWidth, 7680},          {9000, kPanelHeight, 4320},
      {320, kResizeWidth, 320},           {4320.5, kPanelHeight, 4320},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bounded_size(c.requested, c.bounds), c.expected) << c.requested.value_or(-1);
  }
}

TEST(DefaultPanelTitle, KeepsAGivenTitleEvenWhenEmpty) {
  EXPECT_EQ(default_panel_title(std::nullopt), "تلمی");
  EXPECT_EQ(default_panel_title(""), "");
  EXPECT_EQ(default_panel_title("Game"), "Game");
}

}  // namespace
}  // namespace telmi
