/*
 * Resolves which window a command is meant for and gathers the shell's own modules into one list.
 */
#include "core_modules.h"

#include "app_core.h"
#include "window/events.h"
#include "modules/image_module.h"
#include "modules/menu_module.h"
#include "modules/module_support.h"

namespace shell::detail {

telmi::expected<std::shared_ptr<WindowCore>, std::string> target_window(std::string_view command,
                                                                        const Request& request) {
  auto label = argread::optional_text(arguments(command, request), "label");
  if (!label) return telmi::unexpected(std::move(label).error());
  std::shared_ptr<WindowCore> window = request.webview.core().lock();
  // Without a label, or with the caller's own, the calling window is used. Another label is looked
  // up through the caller's app, so a caller that is gone finds nothing.
  if (window && *label && **label != window->label) window = window->app.find_window(**label);
  if (!window || window->window == nullptr) {
    return telmi::unexpected(*label ? "window not found: " + **label : std::string(kWindowGone));
  }
  return window;
}

// app_module forwards listener commands to the entry named "event", so that module has to stay in
// this list.
std::vector<NamedModule> core_modules() {
  std::vector<NamedModule> modules;
  modules.push_back(path_module());
  modules.push_back(event_module());
  modules.push_back(window_module());
  modules.push_back(webview_module());
  modules.push_back(app_module());
  modules.push_back(resources_module());
  modules.push_back(image_module());
  modules.push_back(menu_module());
  return modules;
}

}  // namespace shell::detail
