// plugin:window: what a page may ask about its window. Main thread.
#include <optional>
#include <string>

#include "app_core.h"
#include "core_modules.h"
#include "modules/module_support.h"
#include "window/window_geometry.h"

namespace shell::detail {

namespace {

using Answer = telmi::expected<Json, std::string>;

// The state is a set of GDK bits, tested one flag at a time: fullscreen is 16 and above is 32, so
// a state of 48 answers true for both.
bool has(const WindowCore& w, GdkWindowState flag) { return (w.state & flag) != 0; }

std::string theme_of(const WindowCore& w) {
  GtkSettings* settings = gtk_widget_get_settings(GTK_WIDGET(w.window));
  gboolean prefer_dark = FALSE;
  gchar* theme_name = nullptr;
  // g_object_get hands out a fresh copy of the string, which owned frees on return; the closing
  // nullptr ends the argument list.
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme_name, nullptr);
  const GCharPtr owned(theme_name);
  // Either sign is enough: the theme Adwaita-dark counts as dark with the preference off, and
  // Adwaita counts as light unless it is on. The name can be null, so that is tested before the
  // suffix, whose match is case-sensitive.
  const bool dark = prefer_dark || (theme_name != nullptr && g_str_has_suffix(theme_name, "-dark"));
  return dark ? "dark" : "light";
}

Answer labels(const AppCore& app) {
  Json list = Json::array();
  for (const auto& window : app.window_list()) list.push_back(window->label);
  return list;
}

// The answer to a command of this module; none for a name that is not one.
std::optional<Answer> query(std::string_view command, const Request& request, WindowCore& w) {
  if (command == "scale_factor") return Json(static_cast<double>(scale_of(w)));
  if (command == "inner_position") return inner_position(w);
  if (command == "outer_position") return outer_position(w);
  if (command == "inner_size") return inner_size(w);
  if (command == "outer_size") return outer_size(w);
  // GTK 3 has no getter for fullscreen, minimized or above, so those three answers come from the
  // state bits kept in the window.
  if (command == "is_fullscreen") return Json(has(w, GDK_WINDOW_STATE_FULLSCREEN));
  if (command == "is_minimized") return Json(has(w, GDK_WINDOW_STATE_ICONIFIED));
  // gboolean is an int; comparing with FALSE makes a bool, so the page gets true or false and not
  // a number.
  if (command == "is_maximized") return Json(gtk_window_is_maximized(w.window) != FALSE);
  if (command == "is_focused") return Json(gtk_window_is_active(w.window) != FALSE);
  if (command == "is_decorated") return Json(gtk_window_get_decorated(w.window) != FALSE);
  // GTK has no separate switch for maximizing, so both names report whether the window can be
  // resized.
  if (command == "is_resizable" || command == "is_maximizable") return Json(gtk_window_get_resizable(w.window) != FALSE);
  if (command == "is_minimizable") return Json(true);
  if (command == "is_closable") return Json(gtk_window_get_deletable(w.window) != FALSE);
  if (command == "is_visible") return Json(gtk_widget_is_visible(GTK_WIDGET(w.window)) != FALSE);
  if (command == "is_enabled") return Json(gtk_widget_is_sensitive(GTK_WIDGET(w.window)) != FALSE);
  if (command == "is_always_on_top") return Json(has(w, GDK_WINDOW_STATE_ABOVE));
  if (command == "title") {
    const char* title = gtk_window_get_title(w.window);
    // The title is null until one is set, and a JSON string cannot be built from a null pointer.
    return Json(title ? title : "");
  }
  if (command == "current_monitor") return current_monitor(w);
  if (command == "primary_monitor") return primary_monitor(w);
  if (command == "available_monitors") return available_monitors(w);
  if (command == "cursor_position") return cursor_position(w);
  if (command == "theme") return Json(theme_of(w));
  if (command == "monitor_from_point") {
    // A missing coordinate counts as 0, so a call with only x = 100 asks about the point (100, 0);
    // one the reader refuses ends the call with its error.
    auto x = argread::optional_number(arguments(command, request), "x");
    if (!x) return telmi::unexpected(std::move(x).error());
    auto y = argread::optional_number(arguments(command, request), "y");
    if (!y) return telmi::unexpected(std::move(y).error());
    return monitor_from_point(w, x->value_or(0), y->value_or(0));
  }
  if (command == "internal_toggle_maximize") {
    // A window that cannot be resized is left as it is, and the call still succeeds with null.
    if (gtk_window_get_resizable(w.window)) {
      if (gtk_window_is_maximized(w.window)) {
        gtk_window_unmaximize(w.window);
      } else {
        gtk_window_maximize(w.window);
      }
    }
    return Json(nullptr);
  }
  // Android's activity and iOS's scene have no counterpart on this desktop.
  if (command == "activity_name" || command == "scene_identifier") {
    return telmi::unexpected(std::string(command) + " is not available on this platform");
  }
  // No answer is different from an error: this makes the module return false, while an error
  // inside the Answer is sent to the page.
  return std::nullopt;
}

}  // namespace

NamedModule window_module() {
  return NamedModule{"window", [](std::string_view command, Request& request, const App& handle) -> bool {
                       if (command == "get_all_windows") {
                         std::move(request.responder).answer(labels(*handle.core()));
                         return true;
                       }
                       // The window is resolved before the command name is known, so a label that
                       // fails is rejected here even for a name that query would not recognize.
                       auto window = target_window(command, request);
                       if (!window) {
                         std::move(request.responder).reject(std::move(window).error());
                         return true;
                       }
                       auto answer = query(command, request, **window);
                       if (!answer) return false;
                       std::move(request.responder).answer(std::move(*answer));
                       return true;
                     }};
}

}  // namespace shell::detail
