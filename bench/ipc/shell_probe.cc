// The same round trip through the shell: the page calls plugin:app|version through its page
// API, first over the ipc scheme, then on a page whose policy forbids fetch, so that every call
// takes the message road.
//   shell_probe [--n 2000] [--warmup 200]
//
// Arrivals are stamped where the shell first touches a call, with no switch in the shell: the
// scheme road's first toolkit call is interposed here, and the message road's signal carries
// an emission hook.
#include <dlfcn.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "config/app_context.h"
#include "local_pages.h"
#include "rtt_stats.h"
#include "shell/app.h"

namespace {

std::map<std::string, std::vector<double>> g_arrivals;
int g_n = 2000, g_warmup = 200;

gboolean on_message_emission(GSignalInvocationHint*, guint, const GValue*, gpointer) noexcept {
  g_arrivals["message"].push_back(bench::now_ms());
  return TRUE;
}

std::string page_script(const std::string& road) {
  return R"(<script>
(async () => {
  const N = )" + std::to_string(g_n) + ", W = " + std::to_string(g_warmup) + R"(;
  const api = window.__TELMI__;
  let t0 = 0;
  for (let i = 0; i < W + N + 1; i++) {
    if (i === W + 1) t0 = performance.now();
    if (await api.core.invoke("plugin:app|version", {}) !== "1.0.0") throw new Error("bad answer");
  }
  await api.event.emit("bench-done", {road: ")" + road + R"(", total: performance.now() - t0});
})();
</script>)";
}

}  // namespace

extern "C" SoupMessageHeaders* webkit_uri_scheme_request_get_http_headers(WebKitURISchemeRequest* request) {
  using Real = SoupMessageHeaders* (*)(WebKitURISchemeRequest*);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "webkit_uri_scheme_request_get_http_headers"));
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (std::string_view(webkit_uri_scheme_request_get_scheme(request)) == "ipc" && path != nullptr) {
    g_arrivals["scheme"].push_back(bench::now_ms());
  }
  return real(request);
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--n" && i + 1 < argc) g_n = std::atoi(argv[++i]);
    if (arg == "--warmup" && i + 1 < argc) g_warmup = std::atoi(argv[++i]);
  }
  const std::string head = "<!doctype html><meta charset=utf-8>";
  const std::string csp =
      "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'unsafe-inline'; connect-src 'none'\">";
  config::LocalContent pages = shell::testing::local_pages(
      {{"/scheme.html", head + page_script("scheme")}, {"/message.html", head + csp + page_script("message")}});

  auto shell = shell::Shell::build(config::build_app_context(std::move(pages)), nullptr, [](const shell::App& app) {
    g_type_class_unref(g_type_class_ref(WEBKIT_TYPE_USER_CONTENT_MANAGER));  // makes the signal known
    g_signal_add_emission_hook(g_signal_lookup("script-message-with-reply-received", WEBKIT_TYPE_USER_CONTENT_MANAGER),
                               0, on_message_emission, nullptr, nullptr);
    shell::WindowSpec spec;
    spec.label = "main";
    spec.content = shell::LocalPage{"scheme.html"};
    auto window = app.build_window(std::move(spec));
    if (!window) return telmi::expected<void, std::string>(telmi::unexpect, window.error());
    app.listen_native("bench-done", [app, window = *window](const shell::Json& done) {
      const std::string road = done["road"];
      bench::print_rtt("shell", road.c_str(), g_arrivals[road], g_warmup, g_n, done["total"].get<double>());
      if (road == "scheme") {
        (void)window.webview().navigate(*weburl::parse("telmi-local://localhost/message.html"));
      } else {
        app.request_exit(0);
      }
    });
    return telmi::expected<void, std::string>();
  });
  if (!shell) shell::abnormal_end("error while running telmi desktop shell: " + shell.error());
  shell->run();
}
