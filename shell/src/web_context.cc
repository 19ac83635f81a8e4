/*
 * Creates the folder for website data and builds the WebKit context on top of it. The context is
 * stored in the AppCore only once it is fully set up, and later calls return that one without
 * looking at their data directory.
 */
#include "web_context.h"

#include <glib/gstdio.h>

#include <cerrno>

#include "ipc/caller.h"
#include "telmi/os_error.h"
#include "roads/roads.h"
#include "runtime/base_dirs.h"

namespace shell::detail {

telmi::expected<std::string, std::string> prepare_data_directory(const std::string& identifier) {
  auto directory = basedirs::locate(basedirs::Directory::AppData, identifier);
  if (!directory) return directory;
  // A directory that already exists counts as success, and the umask narrows the mode 0777.
  if (g_mkdir_with_parents(directory->c_str(), 0777) != 0) return telmi::unexpected(telmi::os_error_text(errno));
  return directory;
}

WebKitWebContext* web_context(AppCore& app, const std::string& data_directory) {
  if (app.web_context) return app.web_context.get();

  const std::string cookies = data_directory + "/cookies";
  auto manager = GRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
      "base-data-directory", data_directory.c_str(), "base-cache-directory", data_directory.c_str(), nullptr));
  auto context = GRef<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
  WebKitWebContext* ctx = context.get();

  // The pages are remote: their web processes run confined.
  webkit_web_context_set_sandbox_enabled(ctx, TRUE);

  // WebKit keeps cookies in memory only unless it is given a file.
  webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(ctx), cookies.c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_TEXT);

  const std::string ipc_scheme(ipc::kIpcScheme);
  const std::string local_scheme(ipc::kLocalScheme);
  // WebKit gets a plain pointer to the app and no function to free it, so the app must outlive the
  // context.
  webkit_web_context_register_uri_scheme(ctx, ipc_scheme.c_str(), on_ipc_scheme_request, &app, nullptr);
  webkit_web_context_register_uri_scheme(ctx, local_scheme.c_str(), on_local_scheme_request, &app, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(ctx);
  for (const std::string& scheme : {ipc_scheme, local_scheme}) {
    // Secure schemes are not blocked as mixed content on https pages; CORS-enabled ones can be
    // requested from another origin, under the CORS checks.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  }

  app.web_context = std::move(context);
  return ctx;
}

}  // namespace shell::detail
