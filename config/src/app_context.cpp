/*
 * Assembles the AppContext from constants, generated data and the resolved permission tables. The
 * caller builds the LocalContent first and passes it in, and build_app_context moves it into the
 * context and fills the remaining parts.
 */
#include "config/app_context.h"

#include "embedded/shell_page_api_script.h"
#include "fatal.h"
#include "generated_data.h"

namespace config {
namespace {

constexpr std::string_view kProductName = "Telmi-marovi";
constexpr std::string_view kVersion = "1.0.0";

BuildSettings build_settings() {
  BuildSettings settings;
  settings.product_name = kProductName;
  settings.version = kVersion;
  settings.identifier = "io.telmi.desktop.marovi";
  settings.frontend_dir = "../dist-stub";
  settings.icons = {"desktop-icons/32x32.png", "desktop-icons/128x128.png", "desktop-icons/128x128@2x.png",
                    "desktop-icons/icon.png", "desktop-icons/icon.ico"};
  settings.expose_global_api = true;
  settings.use_gtk_app_id = false;
  settings.freeze_prototype = false;
  settings.packaging = BuildSettings::Packaging{};
  return settings;
}

PackageDetails package_details() {
  auto version = parse_semantic_version(kVersion);
  // The dereference below relies on fatal_build_error not returning, since a failed parse leaves
  // no version to move.
  if (!version) detail::fatal_build_error(version.error());
  return PackageDetails{
      .name = std::string{kProductName},
      .version = std::move(*version),
      .authors = "Telmi",
      .description = "Telmi desktop standalone \u2014 marovi",
      .package_name = "telmi_marovi",
  };
}

}  // namespace

LocalContent build_local_content() {
  // The entry holds a view of the compressed bytes, not a copy, so the data behind it must live as
  // long as the table.
  return LocalContent{{LocalContent::Entry{"/index.html", generated::placeholder_page_brotli()}}};
}

AppContext build_app_context(LocalContent content) {
  AppContext context;
  context.settings = build_settings();
  context.local_content = std::move(content);
  context.package = package_details();
  context.permissions = build_permission_tables();
  context.default_icon.rgba = generated::default_icon_rgba();
  // The script text is copied into a string that the context owns.
  context.global_api_scripts = {std::string{shell::embedded::shell_page_api_script()}};
  return context;
}

}  // namespace config
