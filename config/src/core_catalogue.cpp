/*
 * Holds compile-time tables of command names and hands them out as read-only spans. Each core
 * module pairs the names of its default set with a list, possibly empty, of further names.
 * build_manifests makes an allow and a deny permission from each name in either list, but only
 * names in the first list enter the module's default set, so the list a name stands in decides
 * what that set brings. The application's own names form a separate flat table. Nothing here needs
 * setting up first, as the tables are constants with static storage.
 */
#include "core_catalogue.h"

#include <array>

namespace config::detail {
namespace {

using namespace std::string_view_literals;

// The `sv` suffix fixes the deduced element type. Plain literals would deduce `const char*`, which
// the string_view spans of CoreModule cannot be made from.
constexpr std::array kPathDefaults = {"resolve_directory"sv, "resolve"sv, "normalize"sv, "join"sv,
                                      "dirname"sv,           "extname"sv, "basename"sv,  "is_absolute"sv};

// List order is kept in the default set: allow-listen, allow-unlisten, allow-emit, allow-emit-to,
// under the manifest key "core:event".
constexpr std::array kEventDefaults = {"listen"sv, "unlisten"sv, "emit"sv, "emit_to"sv};

// `internal_toggle_maximize` and the `toggle_maximize` of kWindowOthers give separate ids, so
// having the first in the default set does not bring in the second.
constexpr std::array kWindowDefaults = {
    "get_all_windows"sv, "scale_factor"sv,     "inner_position"sv,     "outer_position"sv,
    "inner_size"sv,      "outer_size"sv,       "is_fullscreen"sv,      "is_minimized"sv,
    "is_maximized"sv,    "is_focused"sv,       "is_decorated"sv,       "is_resizable"sv,
    "is_maximizable"sv,  "is_minimizable"sv,   "is_closable"sv,        "is_visible"sv,
    "is_enabled"sv,      "title"sv,            "current_monitor"sv,    "primary_monitor"sv,
    "monitor_from_point"sv, "available_monitors"sv, "cursor_position"sv, "theme"sv,
    "is_always_on_top"sv, "activity_name"sv,   "scene_identifier"sv,   "internal_toggle_maximize"sv};

// Window commands that change a window: never granted; pages change windows only through the
// application's own window commands.
constexpr std::array kWindowOthers = {
    "center"sv,           "close"sv,
    "create"sv,           "destroy"sv,
    "hide"sv,             "maximize"sv,
    "minimize"sv,         "request_user_attention"sv,
    "set_always_on_bottom"sv, "set_always_on_top"sv,
    "set_background_color"sv, "set_badge_count"sv,
    "set_badge_label"sv,  "set_closable"sv,
    "set_content_protected"sv, "set_cursor_grab"sv,
    "set_cursor_icon"sv,  "set_cursor_position"sv,
    "set_cursor_visible"sv, "set_decorations"sv,
    "set_effects"sv,      "set_enabled"sv,
    "set_focus"sv,        "set_focusable"sv,
    "set_fullscreen"sv,   "set_icon"sv,
    "set_ignore_cursor_events"sv, "set_max_size"sv,
    "set_maximizable"sv,  "set_min_size"sv,
    "set_minimizable"sv,  "set_overlay_icon"sv,
    "set_position"sv,     "set_progress_bar"sv,
    "set_resizable"sv,    "set_shadow"sv,
    "set_simple_fullscreen"sv, "set_size"sv,
    "set_size_constraints"sv, "set_skip_taskbar"sv,
    "set_theme"sv,        "set_title"sv,
    "set_title_bar_style"sv, "set_visible_on_all_workspaces"sv,
    "show"sv,             "start_dragging"sv,
    "start_resize_dragging"sv, "toggle_maximize"sv,
    "unmaximize"sv,       "unminimize"sv};

constexpr std::array kWebviewDefaults = {"get_all_webviews"sv, "webview_position"sv, "webview_size"sv,
                                         "internal_toggle_devtools"sv};

// These names get permissions too, so `allow-print` exists in "core:webview", but that module's
// default set leaves them out.
constexpr std::array kWebviewOthers = {
    "clear_all_browsing_data"sv, "create_webview"sv,         "create_webview_window"sv,
    "print"sv,                   "reparent"sv,               "set_webview_auto_resize"sv,
    "set_webview_background_color"sv, "set_webview_focus"sv, "set_webview_position"sv,
    "set_webview_size"sv,        "set_webview_zoom"sv,       "webview_close"sv,
    "webview_hide"sv,            "webview_show"sv};

// `toolkit_version` reports the shell's own version.
constexpr std::array kAppDefaults = {"version"sv,           "name"sv,           "toolkit_version"sv,
                                     "identifier"sv,        "bundle_type"sv,    "register_listener"sv,
                                     "remove_listener"sv,   "supports_multiple_windows"sv};

// Moving a name from here to kAppDefaults adds its allow id to the default set of "core:app", and
// through that to the default set of "core".
constexpr std::array kAppOthers = {"app_hide"sv,          "app_show"sv,      "default_window_icon"sv,
                                   "fetch_data_store_identifiers"sv, "remove_data_store"sv,
                                   "set_app_theme"sv,     "set_dock_visibility"sv};

// Short names such as `new` may recur in other modules, because each module has a manifest of its
// own: `allow-new` of "core:image" is not the one of "core:menu".
constexpr std::array kImageDefaults = {"new"sv, "from_bytes"sv, "from_path"sv, "rgba"sv, "size"sv};

// This `close` belongs to "core:resources" and is in its default set, while the window module's
// `close` stays outside its own.
constexpr std::array kResourcesDefaults = {"close"sv};

// The second list of this module is empty, so commands that change a menu, such as `set_enabled`,
// are in the default set, unlike their namesakes in kWindowOthers.
constexpr std::array kMenuDefaults = {
    "new"sv,          "append"sv,           "prepend"sv,         "insert"sv,
    "remove"sv,       "remove_at"sv,        "items"sv,           "get"sv,
    "popup"sv,        "create_default"sv,   "set_as_app_menu"sv, "set_as_window_menu"sv,
    "text"sv,         "set_text"sv,         "is_enabled"sv,      "set_enabled"sv,
    "set_accelerator"sv, "set_as_windows_menu_for_nsapp"sv, "set_as_help_menu_for_nsapp"sv,
    "is_checked"sv,   "set_checked"sv,      "set_icon"sv};

constexpr std::array kTrayDefaults = {
    "new"sv,         "get_by_id"sv,  "remove_by_id"sv,      "set_icon"sv,
    "set_menu"sv,    "set_tooltip"sv, "set_title"sv,        "set_visible"sv,
    "set_temp_dir_path"sv, "set_icon_as_template"sv, "set_icon_with_as_template"sv,
    "set_show_menu_on_left_click"sv};

// Row order becomes the order of includes in the default set of "core". The count is written out:
// a tenth row would not compile, but removing a row without lowering it leaves an entry with an
// empty name, which would yield the key "core:".
constexpr std::array<CoreModule, 9> kModules = {{
    {"path", kPathDefaults, {}},
    {"event", kEventDefaults, {}},
    {"window", kWindowDefaults, kWindowOthers},
    {"webview", kWebviewDefaults, kWebviewOthers},
    {"app", kAppDefaults, kAppOthers},
    {"image", kImageDefaults, {}},
    {"resources", kResourcesDefaults, {}},
    {"menu", kMenuDefaults, {}},
    {"tray", kTrayDefaults, {}},
}};

// Byte order is kept by hand; nothing here sorts or checks it. A name goes before its own
// extensions, as `telmi_signin_forget` does before `telmi_signin_forget_here`.
constexpr std::array kAppCommands = {
    "fenu_devtools"sv,       "fenu_private_window"sv,   "fenu_set_options"sv,   "telmi_app_ready"sv,
    "telmi_gate_open"sv,     "telmi_gate_show"sv,       "telmi_open_app_window"sv, "telmi_open_window"sv,
    "telmi_signin_forget"sv, "telmi_signin_forget_here"sv, "telmi_signin_mint"sv, "telmi_signin_share"sv,
    "telmi_signin_state"sv,  "telmi_update_begin"sv,    "telmi_update_chunk"sv, "telmi_update_install"sv,
    "telmi_window_ctl"sv,    "tts_available"sv,         "tts_speak"sv,          "tts_stop"sv};

}  // namespace

// The span points at the static table itself, so callers may keep it and the spans inside its
// rows.
std::span<const CoreModule> core_modules() noexcept { return kModules; }

std::span<const std::string_view> app_command_names() noexcept { return kAppCommands; }

}  // namespace config::detail
