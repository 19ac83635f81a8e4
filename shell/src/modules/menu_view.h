// The toolkit side of menus: GtkMenu popups and a GtkMenuBar above the webview, made from the
// model each time they are shown or the model changes. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "modules/menu_model.h"
#include "shell/app.h"
#include "window/window_core.h"

namespace shell::detail {

// The event a page receives when one of its items is chosen, with {id}.
inline constexpr std::string_view kMenuEvent = "telmi://menu-event";

// At the pointer, or at a point of the webview in logical pixels; fails while the window is not
// on the screen.
telmi::expected<void, std::string> popup_menu(WindowCore& window, const std::shared_ptr<MenuNode>& menu, std::optional<std::pair<double, double>> at,
                const App& app);
// Puts the menu bar above the webview, or replaces the one there.
void set_menu_bar(WindowCore& window, const std::shared_ptr<MenuNode>& menu, const App& app);
// Builds the window's menu bar again from its model, when it has one.
void refresh_menu_bar(WindowCore& window);

}  // namespace shell::detail
