#include "commands/window_rules.h"

#include <algorithm>

namespace telmi {

double bounded_size(std::optional<double> requested, SizeBounds bounds) {
  return std::min(std::max(requested.value_or(bounds.default_value), bounds.low), bounds.high);
}

std::string panel_window_label(const std::optional<std::string>& requested) {
  std::string label;
  for (const char c : requested.value_or(std::string(kDefaultPanelLabel))) {
    if (label.size() == kMaxPanelLabel) break;
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (kept) label.push_back(c);
  }
  return label.empty() ? std::string(kDefaultPanelLabel) : label;
}

std::string default_panel_title(std::optional<std::string> title) {
  return title ? std::move(*title) : std::string("تلمی");
}

}  // namespace telmi
