#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include <telmi/build_settings.h>

#include "config/permissions.h"

namespace {

using config::PermissionTables;

const PermissionTables& tables() {
  static const PermissionTables built = config::build_permission_tables();
  return built;
}

std::vector<std::string> with_prefix(const std::string& prefix, const std::vector<std::string>& commands) {
  std::vector<std::string> out;
  for (const auto& c : commands) out.push_back(prefix + c);
  return out;
}

// The admitted names as the pages send them, written out independently of the catalogue.
std::vector<std::string> expected_names() {
  std::vector<std::string> names = {
      "fenu_devtools",         "fenu_private_window",     "fenu_set_options",   "telmi_app_ready",
      "telmi_gate_open",       "telmi_gate_show",         "telmi_open_app_window", "telmi_open_window",
      "telmi_signin_forget",   "telmi_signin_forget_here", "telmi_signin_mint", "telmi_signin_share",
      "telmi_signin_state",    "telmi_update_begin",      "telmi_update_chunk", "telmi_update_install",
      "telmi_window_ctl",      "tts_available",           "tts_speak",          "tts_stop"};
  auto add = [&names](const std::string& module, const std::vector<std::string>& commands) {
    auto more = with_prefix("plugin:" + module + "|", commands);
    names.insert(names.end(), more.begin(), more.end());
  };
  add("app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
              "supports_multiple_windows", "toolkit_version", "version"});
  add("event", {"emit", "emit_to", "listen", "unlisten"});
  add("image", {"from_bytes", "from_path", "new", "rgba", "size"});
  add("menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup",
               "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
               "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
               "set_text", "text"});
  add("path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"});
  add("resources", {"close"});
  add("tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
               "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
               "set_visible"});
  add("webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"});
  add("window", {"activity_name", "available_monitors", "current_monitor", "cursor_position", "get_all_windows",
                 "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable",
                 "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
                 "is_minimizable", "is_minimized", "is_resizable", "is_visible", "monitor_from_point",
                 "outer_position", "outer_size", "primary_monitor", "scale_factor", "scene_identifier", "theme",
                 "title"});
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PermissionTables, AllowsExactlyTheGrantedNamesInByteOrder) {
  std::vector<std::string> names;
  for (const auto& [name, grants] : tables().allowed) names.push_back(name);
  EXPECT_EQ(names, expected_names());
  EXPECT_EQ(names.size(), 112u);
  EXPECT_TRUE(tables().denied.empty());
  EXPECT_TRUE(tables().has_own_manifest);
}

TEST(PermissionTables, EveryNameHasTheFourGrantsInOrder) {
  const std::vector<std::string> windows = {"main", "telmi-vorta-*", "private-*"};
  const std::string remotes[] = {std::string{telmi::settings::kPlatformOrigin},
                                 std::string{telmi::settings::kSiblingPanelOrigin},
                                 std::string{telmi::settings::kPlatformSubdomainPattern}};
  for (const auto& [name, grants] : tables().allowed) {
    ASSERT_EQ(grants.size(), 4u) << name;
    EXPECT_TRUE(std::holds_alternative<config::LocalCaller>(grants[0].caller)) << name;
    for (std::size_t i = 1; i < 4; ++i) {
      const auto* remote = std::get_if<config::RemoteCaller>(&grants[i].caller);
      ASSERT_NE(remote, nullptr) << name;
      EXPECT_EQ(remote->source, remotes[i - 1]) << name;
      EXPECT_NE(remote->pattern, nullptr) << name;
    }
    for (const auto& grant : grants) {
      std::vector<std::string> texts;
      for (const auto& glob : grant.windows) texts.push_back(glob.text());
      EXPECT_EQ(texts, windows) << name;
      EXPECT_TRUE(grant.webviews.empty()) << name;
    }
  }
}

TEST(PermissionTables, ManifestsOfTheApplicationAndTheCoreModules) {
  const auto& manifests = tables().manifests;
  std::vector<std::string> keys;
  for (const auto& [key, manifest] : manifests) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"__app-acl__", "core", "core:app", "core:event", "core:image", "core:menu",
                                            "core:path", "core:resources", "core:tray", "core:webview", "core:window"}));

  const auto& app = manifests.at("__app-acl__");
  EXPECT_FALSE(app.default_set);
  EXPECT_TRUE(app.sets.empty());
  EXPECT_EQ(app.permissions.size(), 40u);
  const auto& allow = app.permissions.at("allow-telmi-signin-forget-here");
  EXPECT_EQ(allow.identifier, "allow-telmi-signin-forget-here");
  EXPECT_EQ(allow.allows, std::vector<std::string>{"telmi_signin_forget_here"});
  EXPECT_TRUE(allow.denies.empty());
  const auto& deny = app.permissions.at("deny-tts-stop");
  EXPECT_TRUE(deny.allows.empty());
  EXPECT_EQ(deny.denies, std::vector<std::string>{"tts_stop"});

  const auto& core = manifests.at("core");
  EXPECT_TRUE(core.permissions.empty());
  ASSERT_TRUE(core.default_set);
  EXPECT_EQ(core.default_set->identifier, "default");
  EXPECT_EQ(core.default_set->includes,
            (std::vector<std::string>{"core:path:default", "core:event:default", "core:window:default",
                                      "core:webview:default", "core:app:default", "core:image:default",
                                      "core:resources:default", "core:menu:default", "core:tray:default"}));

  struct ModuleSize {
    const char* key;
    std::size_t catalogue;
    std::size_t defaults;
  };
  for (const ModuleSize& m : {ModuleSize{"core:app", 15, 8}, {"core:event", 4, 4}, {"core:image", 5, 5},
                              {"core:menu", 22, 22}, {"core:path", 8, 8}, {"core:resources", 1, 1},
                              {"core:tray", 12, 12}, {"core:webview", 18, 4}, {"core:window", 78, 28}}) {
    const auto& manifest = manifests.at(m.key);
    EXPECT_EQ(manifest.permissions.size(), 2 * m.catalogue) << m.key;
    ASSERT_TRUE(manifest.default_set) << m.key;
    EXPECT_EQ(manifest.default_set->includes.size(), m.defaults) << m.key;
    EXPECT_TRUE(manifest.sets.empty()) << m.key;
  }

  EXPECT_EQ(manifests.at("core:app").default_set->includes,
            (std::vector<std::string>{"allow-version", "allow-name", "allow-toolkit-version", "allow-identifier",
                                      "allow-bundle-type", "allow-register-listener", "allow-remove-listener",
                                      "allow-supports-multiple-windows"}));
  // Commands outside the default sets are catalogued, hence deniable, but never granted.
  const auto& window = manifests.at("core:window");
  EXPECT_EQ(window.permissions.at("allow-set-visible-on-all-workspaces").allows,
            std::vector<std::string>{"set_visible_on_all_workspaces"});
  EXPECT_EQ(window.permissions.at("deny-close").denies, std::vector<std::string>{"close"});
  EXPECT_FALSE(tables().allowed.contains("plugin:window|close"));
  EXPECT_FALSE(tables().allowed.contains("plugin:app|default_window_icon"));
  EXPECT_FALSE(tables().allowed.contains("plugin:webview|create_webview_window"));
}

}  // namespace
