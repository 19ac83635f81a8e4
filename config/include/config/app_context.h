// Everything the application knows before it runs, built once at start-up and read-only after.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/local_content.h"
#include "config/permissions.h"
#include "telmi/expected.h"

namespace config {

struct BuildSettings {
  std::string product_name;         // "Telmi-marovi"
  std::string version;              // "1.0.0"
  std::string identifier;           // "io.telmi.desktop.marovi"
  std::string frontend_dir;         // "../dist-stub"
  std::vector<std::string> icons;   // the five packaging icons, "desktop-icons/..."
  bool expose_global_api = true;
  bool use_gtk_app_id = false;
  bool freeze_prototype = false;
  // Packaging values; the running program never reads them.
  struct Packaging {
    int rpm_release = 1;
    std::string macos_minimum = "10.13";
    std::string ios_minimum = "14.0";
    std::pair<int, int> dmg_window{660, 400};
    std::pair<int, int> dmg_app_position{180, 170};
    std::pair<int, int> dmg_applications_link{480, 170};
    int android_min_sdk = 24;
  } packaging;
};

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre, build;  // without their '-' and '+'
  std::string to_string() const;
  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

// Semantic Versioning 2.0.0: MAJOR.MINOR.PATCH[-PRE][+BUILD], numbers without leading zeros.
telmi::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text);

struct PackageDetails {
  std::string name;                 // "Telmi-marovi"
  SemanticVersion version;          // 1.0.0
  std::string authors;              // "Telmi"
  std::string description;          // "Telmi desktop standalone — marovi"
  std::string package_name;         // "telmi_marovi"
};

// 32 x 32 RGBA, 8 bits each, rows top to bottom and pixels left to right.
struct Icon {
  static constexpr int kWidth = 32;
  static constexpr int kHeight = 32;
  std::array<std::uint8_t, 4 * 32 * 32> rgba{};
};

struct AppContext {
  BuildSettings settings;
  PackageDetails package;
  Icon default_icon;
  LocalContent local_content;
  std::vector<std::string> global_api_scripts;  // the shell's page API bundle
  PermissionTables permissions;
};

// Builds the LocalContent table (its one entry); `main` calls it on the main thread.
LocalContent build_local_content();
// Assembles the AppContext; any broken build-time datum ends the process at once.
AppContext build_app_context(LocalContent content);

}  // namespace config
