#include "startup/start_address.h"

#include <telmi/build_settings.h>

#include "signin/text.h"
#include "startup/panel_address.h"

namespace telmi {

std::string start_address_from(std::optional<std::string_view> candidate) {
  const std::string builtin_text(settings::kBuiltinStartAddress);
  if (!candidate || !signin::is_valid_utf8(*candidate)) return builtin_text;
  const auto& builtin = builtin_start_url();
  const auto parsed = weburl::parse(*candidate);
  if (!builtin || !parsed) return builtin_text;
  if (!is_https_on_panel_host(*parsed, *builtin)) return builtin_text;
  // Kept as typed, not as the parser writes it: the page sees the address the user gave.
  return std::string(*candidate);
}

}  // namespace telmi
