/*
 * Switches on media capture and answers the page's permission requests. attach_permission_handler
 * gives the signal its own C copy of the allowed host; on a request, on_permission_request reads
 * the address the view has at that moment, classifies the request and lets permission_allowed
 * decide. The answer is given before the handler returns, and a missing address or an exception on
 * the way denies.
 */
#include "setup/webview_policy.h"

#include <webkit2/webkit2.h>

#include "weburl/url.h"

namespace telmi {

bool permission_allowed(std::optional<std::string_view> page_address,
                        std::optional<std::string_view> allowed_host, PermissionKind kind) {
  if (!page_address) return false;
  const auto page = weburl::parse(*page_address);
  if (!page || !page->has_host()) return false;
  // The comparison is exact: with example.org allowed, a page on sub.example.org is denied.
  if (!allowed_host || page->hostname() != *allowed_host) return false;
  return kind == PermissionKind::Geolocation || kind == PermissionKind::UserMedia;
}

void enable_media_capture(WebKitWebView* view) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  if (settings == nullptr) return;
  webkit_settings_set_enable_webrtc(settings, TRUE);
  webkit_settings_set_enable_media_stream(settings, TRUE);
}

namespace {

// g_type_is_a also accepts subtypes; everything unrecognised becomes Other, which the policy
// denies.
PermissionKind kind_of(WebKitPermissionRequest* request) {
  const GType type = reinterpret_cast<GTypeInstance*>(request)->g_class->g_type;
  if (g_type_is_a(type, webkit_geolocation_permission_request_get_type())) return PermissionKind::Geolocation;
  if (g_type_is_a(type, webkit_user_media_permission_request_get_type())) return PermissionKind::UserMedia;
  return PermissionKind::Other;
}

// GLib runs this when the connection goes away; g_free accepts the null of an absent host.
void free_allowed_host(gpointer data, GClosure*) noexcept { g_free(data); }

}  // namespace

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                               gpointer allowed_host) noexcept {
  bool allow = false;
  // The catch-all keeps C++ exceptions from reaching GLib's C frames; under noexcept an escaping
  // one would end the process.
  try {
    const char* uri = webkit_web_view_get_uri(view);
    const auto* host = static_cast<const char*>(allowed_host);
    allow = permission_allowed(uri ? std::optional<std::string_view>(uri) : std::nullopt,
                               host ? std::optional<std::string_view>(host) : std::nullopt, kind_of(request));
  } catch (...) {
    allow = false;
  }
  if (allow) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  // TRUE marks the signal as handled, so WebKit's default handler does not run.
  return TRUE;
}

void attach_permission_handler(WebKitWebView* view, std::optional<std::string> allowed_host) {
  gchar* host = allowed_host ? g_strdup(allowed_host->c_str()) : nullptr;
  g_signal_connect_data(view, "permission-request", reinterpret_cast<GCallback>(&on_permission_request), host,
                        &free_allowed_host, GConnectFlags{});
}

}  // namespace telmi
