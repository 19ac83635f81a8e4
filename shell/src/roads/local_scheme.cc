// The local content origin: the application's embedded pages, served under the shell's own
// scheme at telmi-local://localhost/.
#include <cstring>
#include <string>
#include <string_view>

#include "roads/roads.h"
#include "roads/scheme_response.h"

namespace shell::detail {

namespace {

// Goes by the text after the last dot, in lower case only: /app.min.js gives js, while a path
// without a dot or with an unlisted ending is sent as plain bytes. Browsers refuse module scripts
// without a JavaScript type, so js and mjs must stay listed.
std::string_view media_type(std::string_view path) {
  const auto dot = path.rfind('.');
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
  if (extension == "html" || extension == "htm") return "text/html; charset=utf-8";
  if (extension == "js" || extension == "mjs") return "text/javascript; charset=utf-8";
  if (extension == "css") return "text/css; charset=utf-8";
  if (extension == "json") return "application/json";
  if (extension == "svg") return "image/svg+xml";
  if (extension == "png") return "image/png";
  if (extension == "ico") return "image/x-icon";
  if (extension == "wasm") return "application/wasm";
  return "application/octet-stream";
}

}  // namespace

void on_local_scheme_request(WebKitURISchemeRequest* request, gpointer data) noexcept {
  auto& app = *static_cast<AppCore*>(data);
  // WebKit calls this from C code, which no exception may cross; a throw is turned into a failed
  // request, so the page load still gets an end.
  try {
    const char* raw_path = webkit_uri_scheme_request_get_path(request);
    std::string path = raw_path && *raw_path ? raw_path : "/";
    // Only the bare root is mapped to the index page; a path such as /docs/ is looked up as it
    // stands. The mapped path also picks the media type, so the root is sent as HTML.
    if (path == "/") path = "/index.html";
    auto page = app.context.local_content.get(path);
    if (!page) {
      fail_scheme_request(request, G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such page");
      return;
    }
    finish_scheme_request(request, 200, media_type(path),
                          {reinterpret_cast<const char*>(page->data()), page->size()}, {});
  } catch (...) {
    fail_scheme_request(request, G_IO_ERROR, G_IO_ERROR_FAILED, "the page could not be served");
  }
}

}  // namespace shell::detail
