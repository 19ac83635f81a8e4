// What the bare WebKitGTK probes of the benchmarks share: the clock their stamps are read on,
// the ipc: scheme set up and answered as the shell sets it up and answers, so a bare channel is
// the same channel, and the window their page runs in.
#pragma once

#include <gtk/gtk.h>
#include <time.h>
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace bench {

inline double now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The default context with the web process sandboxed or not, and ipc: served by on_request.
inline WebKitWebContext* bare_context(bool sandbox, WebKitURISchemeRequestCallback on_request) {
  WebKitWebContext* context = webkit_web_context_get_default();
  if (sandbox) webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_register_uri_scheme(context, "ipc", on_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "ipc");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "ipc");
  return context;
}

// Answers an ipc: request with JSON and the CORS headers the shell's page API needs, so a
// preflighted call passes here as it passes in the shell.
inline void finish_json(WebKitURISchemeRequest* request, int status, std::string_view body) {
  g_autoptr(GBytes) bytes = g_bytes_new(body.data(), body.size());
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, "application/json");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  SoupMessageHeaders* request_headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = request_headers ? soup_message_headers_get_one(request_headers, "Origin") : nullptr;
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin ? origin : "*");
  soup_message_headers_append(headers, "Access-Control-Allow-Headers", "Content-Type, X-Key, X-Command");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
}

// Substitutes the first %KEY placeholder of a page.
inline void replace(std::string& text, std::string_view key, std::string_view value) {
  text.replace(text.find(key), key.size(), value);
}

// An 800 x 600 window with one view on manager, showing html as a page of the panel's origin.
inline void show_page(WebKitUserContentManager* manager, const std::string& html) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(reinterpret_cast<GtkWindow*>(window), 800, 600);
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(manager);
  gtk_container_add(reinterpret_cast<GtkContainer*>(window), view);
  gtk_widget_show_all(window);
  webkit_web_view_load_html(reinterpret_cast<WebKitWebView*>(view), html.c_str(), "https://panel.example/app/");
}

}  // namespace bench
