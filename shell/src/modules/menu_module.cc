// plugin:menu. Menus and their items live in the calling webview's resource table; a page
// names them by the `rid` it was given, and plugin:resources|close lets one go (a menu keeps
// the items it holds). Choosing an item sends the event "telmi://menu-event" with {id} to the
// page of the window the menu was built in; predefined items run their action instead.
//
// An item description, for `new` (the whole body) and inside `items`:
//   {kind?, id?, text?, enabled?, checked?, accelerator?, icon?, predefined?, items?}
//   kind: "menu" | "submenu" | "item" | "check" | "icon" | "predefined" | "separator". Without
//     it: `predefined` makes a predefined item, `items` a submenu (a menu when the body of
//     `new` has no text), `checked` a check item, `icon` an icon item, `text` a plain item, and
//     an empty body a menu.
//   id: the text events carry; the rid (as text) when left out.
//   accelerator: "Ctrl+Shift+Q", "CmdOrCtrl+F5", "Alt+Enter" (Command and CmdOrCtrl take Ctrl).
//   icon: the rid of an image (plugin:image). predefined: "separator", "copy", "cut", "paste",
//     "select_all", "undo", "redo", "minimize", "maximize", "fullscreen", "close_window",
//     "quit", "about".
//   items: descriptions, or rids of items made before.
// A node is answered as {rid, id, kind}.
//
//   new            description                    -> node
//   create_default {}                             -> node (File, Edit, View, Window, Help)
//   append/prepend {rid, items: one or a list}    -> [node...]
//   insert         {rid, items, position}         -> [node...]
//   remove         {rid, item: rid}               -> null
//   remove_at      {rid, position}                -> node | null (nothing there)
//   items          {rid}                          -> [node...]
//   get            {rid, id}                      -> node | null (searched depth first)
//   popup          {rid, x?, y?}                  -> null (at x, y of the webview in logical
//                                                    pixels, else at the pointer)
//   set_as_app_menu / set_as_window_menu {rid}    -> null (the calling window's menu bar)
//   text / set_text {rid, text}, is_enabled / set_enabled {rid, enabled},
//   is_checked / set_checked {rid, checked}, set_accelerator {rid, accelerator | null},
//   set_icon {rid, icon: image rid | null}
//   set_as_windows_menu_for_nsapp, set_as_help_menu_for_nsapp: an error, macOS only.
#include "modules/menu_module.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "app_core.h"
#include "modules/menu_commands.h"
#include "modules/menu_view.h"
#include "modules/module_support.h"

namespace shell::detail {

namespace {

using Answer = telmi::expected<Json, std::string>;

constexpr std::string_view kCommands[] = {
    "new",       "append",          "prepend",          "insert",
    "remove",    "remove_at",       "items",            "get",
    "popup",     "create_default",  "set_as_app_menu",  "set_as_window_menu",
    "text",      "set_text",        "is_enabled",       "set_enabled",
    "set_accelerator",              "set_as_windows_menu_for_nsapp",
    "set_as_help_menu_for_nsapp",   "is_checked",       "set_checked",
    "set_icon",
};

std::optional<Answer> show(std::string_view command, argread::ArgSource source, WindowCore& window,
                           ResourceTable& table, const App& app) {
  const bool popup = command == "popup";
  if (!popup && command != "set_as_app_menu" && command != "set_as_window_menu") return std::nullopt;
  auto rid = required_id(source);
  if (!rid) return telmi::unexpected(std::move(rid).error());
  auto menu = table.get<MenuNode>(*rid, "menu");
  if (!menu) return telmi::unexpected(std::move(menu).error());
  const MenuKind kind = (*menu)->kind;
  if (kind != MenuKind::Menu && !(popup && kind == MenuKind::Submenu)) {
    return telmi::unexpected("resource id " + std::to_string(*rid) + " is " + with_article(kind_text(kind)) +
                             ", not a menu");
  }
  if (!popup) {
    set_menu_bar(window, *menu, app);
    return Json(nullptr);
  }
  auto x = argread::optional_number(source, "x");
  if (!x) return telmi::unexpected(std::move(x).error());
  auto y = argread::optional_number(source, "y");
  if (!y) return telmi::unexpected(std::move(y).error());
  if (x->has_value() != y->has_value()) {
    return telmi::unexpected(argread::argument_error(source.command, x->has_value() ? "y" : "x",
                                                     "a position needs both `x` and `y`"));
  }
  std::optional<std::pair<double, double>> at;
  if (*x) at.emplace(**x, **y);
  auto shown = popup_menu(window, *menu, at, app);
  if (!shown) return telmi::unexpected(std::move(shown).error());
  return Json(nullptr);
}

}  // namespace

NamedModule menu_module() {
  return NamedModule{"menu", [](std::string_view command, Request& request, const App& app) -> bool {
                       if (std::find(std::begin(kCommands), std::end(kCommands), command) == std::end(kCommands)) {
                         return false;
                       }
                       auto window = request.webview.core().lock();
                       ResourceTable* table = window ? resources_of(*window) : nullptr;
                       if (table == nullptr) {
                         std::move(request.responder).reject(std::string(kWindowGone));
                         return true;
                       }
                       const argread::ArgSource source = arguments(request.command, request);
                       if (auto outcome = run_menu_command(command, source, *table, app.context().settings.product_name)) {
                         if (outcome->changed) refresh_menu_bar(*window);
                         std::move(request.responder).answer(std::move(outcome->answer));
                         return true;
                       }
                       auto shown = show(command, source, *window, *table, app);
                       if (!shown) return false;
                       std::move(request.responder).answer(std::move(*shown));
                       return true;
                     }};
}

}  // namespace shell::detail
