// plugin:resources: the resource table that some modules hand ids from.
#include <string>

#include "core_modules.h"
#include "modules/module_support.h"

namespace shell::detail {

NamedModule resources_module() {
  return NamedModule{"resources", [](std::string_view command, Request& request, const App&) -> bool {
                       if (command != "close") return false;
                       auto rid = argread::optional_u64(arguments(command, request), "rid");
                       if (!rid) {
                         std::move(request.responder).reject(std::move(rid).error());
                       } else {
                         // No module of this shell hands out resources yet, so no id names one.
                         std::move(request.responder)
                             .reject("resource id " + (*rid ? std::to_string(**rid) : std::string("none")) +
                                     " is not valid");
                       }
                       return true;
                     }};
}

}  // namespace shell::detail
