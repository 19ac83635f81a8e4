// plugin:webview: what a page may ask about webviews. Main thread.
#include <webkit2/webkit2.h>

#include "app_core.h"
#include "core_modules.h"
#include "modules/module_support.h"
#include "window/window_geometry.h"

namespace shell::detail {

namespace {

Json all_webviews(const AppCore& app) {
  Json list = Json::array();
  // A window and its webview go by one label here, so both members carry the same text.
  for (const auto& window : app.window_list()) list.push_back(Json{{"label", window->label}, {"windowLabel", window->label}});
  return list;
}

void toggle_devtools(WindowCore& w) {
  WebKitSettings* settings = webkit_web_view_get_settings(w.webview);
  // The inspector is available only with developer extras on. They are switched on at the first
  // toggle and stay on after the inspector closes.
  if (!webkit_settings_get_enable_developer_extras(settings)) webkit_settings_set_enable_developer_extras(settings, TRUE);
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(w.webview);
  // Only an inspector docked in the window is closed; a closed one, or one in a window of its own,
  // goes to show instead.
  if (webkit_web_inspector_get_web_view(inspector) != nullptr && webkit_web_inspector_is_attached(inspector)) {
    webkit_web_inspector_close(inspector);
  } else {
    webkit_web_inspector_show(inspector);
  }
}

}  // namespace

NamedModule webview_module() {
  return NamedModule{"webview", [](std::string_view command, Request& request, const App& handle) -> bool {
                       if (command == "get_all_webviews") {
                         std::move(request.responder).resolve(all_webviews(*handle.core()));
                         return true;
                       }
                       // Names are checked before the window is looked up, so an unknown command
                       // returns false whatever its label says. A name added here needs its own
                       // branch below, since the last else toggles the inspector.
                       if (command != "webview_position" && command != "webview_size" &&
                           command != "internal_toggle_devtools") {
                         return false;
                       }
                       auto window = target_window(command, request);
                       if (!window) {
                         std::move(request.responder).reject(std::move(window).error());
                         return true;
                       }
                       // The reference stays valid because window holds a shared pointer until the
                       // handler returns.
                       WindowCore& w = **window;
                       if (command == "webview_position") {
                         std::move(request.responder).resolve(webview_position(w));
                       } else if (command == "webview_size") {
                         std::move(request.responder).resolve(webview_size(w));
                       } else {
                         toggle_devtools(w);
                         std::move(request.responder).resolve(nullptr);
                       }
                       return true;
                     }};
}

}  // namespace shell::detail
