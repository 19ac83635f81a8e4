/*
 * Builds a WebKit response from plain C++ values and finishes the request with it, or finishes the
 * request with a GError instead; either call ends the request, so it must get just one of them.
 */
#include "roads/scheme_response.h"

#include "shell/gobject.h"

namespace shell::detail {

void finish_scheme_request(WebKitURISchemeRequest* request, int status, std::string_view content_type,
                           std::span<const char> body, const ipc::HeaderList& headers) {
  // g_bytes_new copies the body, so the caller's memory may go away before WebKit has read the
  // stream.
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  auto stream = GRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
  // The stream holds its own reference to the bytes and frees them when it is done.
  g_bytes_unref(bytes);
  auto response =
      GRef<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body.size())));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  // A string_view need not end in a null byte, which the C call relies on.
  const std::string type(content_type);
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  if (!headers.empty()) {
    SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : headers) soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
    // The response takes the headers over.
    webkit_uri_scheme_response_set_http_headers(response.get(), soup_headers);
  }
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void fail_scheme_request(WebKitURISchemeRequest* request, GQuark domain, int code, const char* message) {
  GError* error = g_error_new_literal(domain, code, message);
  webkit_uri_scheme_request_finish_error(request, error);
  // The request does not take ownership of the error, so it is freed here.
  g_error_free(error);
}

}  // namespace shell::detail
