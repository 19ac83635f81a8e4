// The installer's file name, made from the name the page gives, and its kind.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "telmi/expected.h"

namespace telmi::update {

inline constexpr std::string_view kBadInstallerName = "bad installer name";
inline constexpr std::string_view kUnsupportedInstallerKind = "unsupported installer kind";
inline constexpr std::size_t kMaxInstallerNameBytes = 128;

enum class InstallerKind {
  Windows,   // ".exe" and ".msi": the file itself with "/S" "/UPDATE" "/R"
  AppImage,  // made executable, then the file itself
  Deb,       // handed to xdg-open
};

// The kind named by the end of the file name, letter case aside; none for other names.
std::optional<InstallerKind> installer_kind(std::string_view file_name);

// The last path part of `filename`, kept to ASCII letters, digits, "-", "." and "_", without
// leading or trailing full stops; fails with one of the two texts above.
telmi::expected<std::string, std::string_view> installer_file_name(std::string_view filename);

}  // namespace telmi::update
