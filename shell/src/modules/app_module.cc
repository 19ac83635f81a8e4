// plugin:app: what the application is.
#include <webkit2/webkit2.h>

#include <string>

#include "app_core.h"
#include "core_modules.h"
#include "window/events.h"
#include "modules/module_support.h"

namespace shell::detail {

namespace {

// The numbers come from the libraries at run time, so they describe the WebKitGTK and GTK the
// process has loaded, not the headers it was built with. The shape is "WebKitGTK a.b.c (GTK
// x.y.z)".
std::string toolkit_version() {
  return "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) +
         "." + std::to_string(webkit_get_micro_version()) + " (GTK " + std::to_string(gtk_get_major_version()) + "." +
         std::to_string(gtk_get_minor_version()) + "." + std::to_string(gtk_get_micro_version()) + ")";
}

// How the application was installed, when the environment says so; a system package leaves no
// trace the running program could read.
Json bundle_type() {
  // Only the presence of a variable counts, so one set to an empty value still decides. APPIMAGE
  // is looked at first and wins when both are set; with neither, the page receives null.
  if (g_getenv("APPIMAGE") != nullptr) return "appimage";
  if (g_getenv("FLATPAK_ID") != nullptr) return "flatpak";
  return nullptr;
}

}  // namespace

NamedModule app_module() {
  // True means the request has been dealt with. False declines the command and leaves the
  // responder unused.
  return NamedModule{"app", [](std::string_view command, Request& request, const App& handle) -> bool {
                       const config::AppContext& context = handle.context();
                       telmi::expected<Json, std::string> answer;
                       if (command == "version") {
                         answer = Json(context.package.version.to_string());
                       } else if (command == "name") {
                         answer = Json(context.settings.product_name);
                       } else if (command == "identifier") {
                         answer = Json(context.settings.identifier);
                       } else if (command == "toolkit_version") {
                         answer = Json(toolkit_version());
                       } else if (command == "bundle_type") {
                         answer = bundle_type();
                       } else if (command == "supports_multiple_windows") {
                         answer = Json(true);
                       } else if (command == "register_listener" || command == "remove_listener") {
                         // Application events reach the page like any other event.
                         const auto& modules = handle.core()->modules;
                         // The event module is looked up by name and given the same request under
                         // its own command: register_listener becomes "listen", remove_listener
                         // becomes "unlisten". That handler does the answering, so its result is
                         // returned directly and the shared answer below is skipped.
                         for (const auto& module : modules) {
                           if (module.name == "event") {
                             return module.handler(command == "register_listener" ? "listen" : "unlisten", request,
                                                   handle);
                           }
                         }
                         return false;
                       } else {
                         return false;
                       }
                       // Answering consumes the responder, so this happens once, after a branch
                       // has filled in the answer.
                       std::move(request.responder).answer(std::move(answer));
                       return true;
                     }};
}

}  // namespace shell::detail
