// The main webview's media switches and its permission policy.
#pragma once

#include <glib.h>

#include <optional>
#include <string>
#include <string_view>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitPermissionRequest WebKitPermissionRequest;

namespace telmi {

enum class PermissionKind { Geolocation, UserMedia, Other };

// Allowed only for geolocation and user media, and only while the top-level page is on the
// allowed host (scheme and port do not count). No page address, no host or no allowed host
// deny.
bool permission_allowed(std::optional<std::string_view> page_address,
                        std::optional<std::string_view> allowed_host, PermissionKind kind);

void enable_media_capture(WebKitWebView* view);
// Connects on_permission_request; the handler owns its copy of the allowed host.
void attach_permission_handler(WebKitWebView* view, std::optional<std::string> allowed_host);
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                               gpointer allowed_host) noexcept;

}  // namespace telmi
