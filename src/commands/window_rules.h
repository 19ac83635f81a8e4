// The rules the window commands apply to what a page asks for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace telmi {

struct SizeBounds {
  double default_value;
  double low;
  double high;
};

inline constexpr SizeBounds kResizeWidth{1280, 320, 7680};
inline constexpr SizeBounds kResizeHeight{800, 240, 4320};
inline constexpr SizeBounds kPanelWidth{1280, 480, 7680};
inline constexpr SizeBounds kPanelHeight{800, 360, 4320};

// The value (or the default) raised to the lower bound, then lowered to the upper; a fraction
// is kept.
double bounded_size(std::optional<double> requested, SizeBounds bounds);

inline constexpr std::string_view kDefaultPanelLabel = "telmi-game";
inline constexpr std::size_t kMaxPanelLabel = 48;

// Only ASCII letters, digits, '_' and '-' are kept, at most 48 of them; "telmi-game" when none
// is given or none is left.
std::string panel_window_label(const std::optional<std::string>& requested);

// The given title (an empty one included), else the platform's name in Persian script.
std::string default_panel_title(std::optional<std::string> title);

}  // namespace telmi
