/*
 * Reduces a name from outside to a plain file name and picks the installer kind from its suffix.
 * installer_file_name cuts off the folders, filters the characters and trims the full stops, and
 * only then checks length and kind, so both checks see the name that is returned.
 */
#include "installer_name.h"

#include <array>
#include <utility>

namespace telmi::update {

namespace {

bool is_kept(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_';
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only `text` is lowered, so the suffixes in the table below must be written in lower case.
bool ends_with_ignoring_ascii_case(std::string_view text, std::string_view lower_suffix) {
  if (text.size() < lower_suffix.size()) return false;
  const std::string_view tail = text.substr(text.size() - lower_suffix.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (ascii_lower(tail[i]) != lower_suffix[i]) return false;
  }
  return true;
}

constexpr std::array<std::pair<std::string_view, InstallerKind>, 4> kSuffixes{{
    {".exe", InstallerKind::Windows},
    {".msi", InstallerKind::Windows},
    {".appimage", InstallerKind::AppImage},
    {".deb", InstallerKind::Deb},
}};

}  // namespace

std::optional<InstallerKind> installer_kind(std::string_view file_name) {
  for (const auto& [suffix, kind] : kSuffixes) {
    if (ends_with_ignoring_ascii_case(file_name, suffix)) return kind;
  }
  return std::nullopt;
}

telmi::expected<std::string, std::string_view> installer_file_name(std::string_view filename) {
  const std::size_t last_separator = filename.find_last_of("/\\");
  const std::string_view last_part =
      last_separator == std::string_view::npos ? filename : filename.substr(last_separator + 1);

  std::string name;
  for (char c : last_part) {
    if (is_kept(c)) name.push_back(c);
  }
  // Trimming comes after the filter, which can bring full stops to the edge: "a/ ..Set up.exe"
  // becomes "..Setup.exe", then "Setup.exe". A bare ".exe" becomes "exe" and is refused as an
  // unsupported kind.
  const std::size_t first = name.find_first_not_of('.');
  if (first == std::string::npos) {
    name.clear();
  } else {
    name = name.substr(first, name.find_last_not_of('.') - first + 1);
  }

  if (name.empty() || name.size() > kMaxInstallerNameBytes) return telmi::unexpected(kBadInstallerName);
  if (!installer_kind(name)) return telmi::unexpected(kUnsupportedInstallerKind);
  return name;
}

}  // namespace telmi::update
