// plugin:resources: the resource table that some modules hand ids from.
#include <string>

#include "core_modules.h"
#include "modules/module_support.h"
#include "modules/resource_table.h"

namespace shell::detail {

// Returns false with the responder untouched for a command other than close; true means the
// responder has been used up.
NamedModule resources_module() {
  return NamedModule{"resources", [](std::string_view command, Request& request, const App&) -> bool {
                       if (command != "close") return false;
                       auto rid = argread::optional_u64(arguments(command, request), "rid");
                       if (!rid) {
                         std::move(request.responder).reject(std::move(rid).error());
                       } else {
                         // Only the caller's own table is searched: another webview's ids name nothing here.
                         auto window = request.webview.core().lock();
                         // A window that is gone and a window without a webview both end as a null
                         // table, so one check below covers the two. The locked pointer also keeps
                         // the window alive while its table is used.
                         ResourceTable* table = window ? resources_of(*window) : nullptr;
                         // An absent rid is no reader error but an empty optional, so it gets its
                         // own text, and it is tested before **rid is read.
                         if (!*rid) {
                           std::move(request.responder).reject("resource id none is not valid");
                         } else if (table == nullptr) {
                           std::move(request.responder).reject(std::string(kWindowGone));
                         } else {
                           auto closed = table->close(**rid);
                           std::move(request.responder).answer(closed ? telmi::expected<Json, std::string>(Json(nullptr))
                                                                      : telmi::unexpected(std::move(closed).error()));
                         }
                       }
                       return true;
                     }};
}

}  // namespace shell::detail
