// How this credential-store client names itself on the items it creates. The tag is an
// attribute nobody searches by; the name and version end the item's label.
#pragma once

#include <string_view>

namespace signin::detail {
inline constexpr std::string_view kCredentialClientTag = "telmi-desktop-signin";
inline constexpr std::string_view kCredentialClientName = "telmi-desktop-signin";
inline constexpr std::string_view kCredentialClientVersion = "0.1.0";
}  // namespace signin::detail
