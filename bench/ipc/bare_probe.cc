// The bare WebKitGTK round trip, without the shell: a top-frame script at document start calls
// a fetch POST to a secure, CORS-enabled custom scheme (road "scheme") or posts to a script
// message handler with reply (road "message"); the native side answers a small JSON value.
//   bare_probe [--n 2000] [--warmup 200] [--sandbox]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "rtt_stats.h"

namespace {

// Arrival stamps in milliseconds, keyed by road. The keys must match the property names the page
// puts in its result, because on_done uses one name for both lookups. GTK's main loop runs the
// handlers and on_done one at a time, so no lock is needed.
std::map<std::string, std::vector<double>> g_arrivals;
int g_n = 2000, g_warmup = 200;

// The stamp is taken before any other work, so the cost of answering one call falls into the gap
// that ends at the next arrival.
void on_scheme(WebKitURISchemeRequest* request, gpointer) noexcept {
  const double t = bench::now_ms();
  // The JSON content type and the X- headers make the page's cross-origin POST a preflighted one.
  // The preflight is answered but not stamped: an extra stamp would split one round trip into two
  // gaps.
  if (std::strcmp(webkit_uri_scheme_request_get_http_method(request), "OPTIONS") == 0) {
    bench::finish_json(request, 204, "");
    return;
  }
  g_arrivals["scheme"].push_back(t);
  char body[4096];
  gsize got = 0;
  // The body is drained only so that its cost is part of the trip; its content is not used. The
  // page sends {}, two bytes, well within the buffer. The stream returned is owned here and must
  // be released.
  if (GInputStream* in = webkit_uri_scheme_request_get_http_body(request)) {
    g_input_stream_read_all(in, body, sizeof body, &got, nullptr, nullptr);
    g_object_unref(in);
  }
  bench::finish_json(request, 200, "\"1.0.0\"");
}

// The page's object is serialised and the text dropped, so reading the arguments is part of the
// measured trip. The answer is wrapped in an object because the page's message road unwraps
// r.value, while the scheme road parses a bare JSON string. TRUE tells WebKit that the reply is
// taken care of.
gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) noexcept {
  g_arrivals["message"].push_back(bench::now_ms());
  char* json = jsc_value_to_json(value, 0);
  JSCValue* answer = jsc_value_new_from_json(jsc_value_get_context(value), R"({"ok":true,"value":"1.0.0"})");
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  g_free(json);
  return TRUE;
}

// Runs once, after both roads are finished. The result keeps ownership of value, but each property
// fetched from it is a new reference to release.
void on_done(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) noexcept {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  for (const char* road : {"scheme", "message"}) {
    JSCValue* total = jsc_value_object_get_property(value, road);
    bench::print_rtt("bare", road, g_arrivals[road], g_warmup, g_n, jsc_value_to_double(total));
    g_object_unref(total);
  }
  gtk_main_quit();
}

// Sends what the shell's page API sends: JSON text with a command and a key in headers, or the
// message object with the JSON text inside.
constexpr const char* kInit = R"JS(
(() => {
  const post = fetch.bind(window);
  const channel = window.webkit.messageHandlers.ipcr;
  window.__bare = {
    scheme: (args) => post("ipc://localhost/invoke", {method: "POST", body: JSON.stringify(args), cache: "no-store",
        headers: {"Content-Type": "application/json", "X-Key": "0123456789abcdef0123456789abcdef",
                  "X-Command": encodeURIComponent("plugin:app|version")}})
        .then((r) => r.text().then((t) => JSON.parse(t))),
    message: (args) => channel.postMessage({cmd: "plugin:app|version", key: "0123456789abcdef0123456789abcdef",
        kind: "application/json", payload: JSON.stringify(args)}).then((r) => r.value),
  };
})();
)JS";

// Each road makes W + N + 1 calls, one after another. With W = 200 and N = 2000 that is 2201
// calls, stamped 0 to 2200; the gaps ending at stamps 201 to 2200 are the 2000 that count. The
// page's clock starts before call 201, so its total covers 2000 calls too.
constexpr const char* kPage = R"HTML(<!doctype html><html><body><script>
(async () => {
  const N = %N, W = %W, out = {};
  for (const road of ["scheme", "message"]) {
    let t0 = 0;
    for (let i = 0; i < W + N + 1; i++) {
      if (i === W + 1) t0 = performance.now();
      if (await window.__bare[road]({}) !== "1.0.0") throw new Error("bad answer");
    }
    out[road] = performance.now() - t0;
  }
  window.webkit.messageHandlers.done.postMessage(out);
})();
</script></body></html>)HTML";

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  bool sandbox = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--sandbox") sandbox = true;
    if (arg == "--n" && i + 1 < argc) g_n = std::atoi(argv[++i]);
    if (arg == "--warmup" && i + 1 < argc) g_warmup = std::atoi(argv[++i]);
  }
  // Must come before the view exists: the sandbox setting has to be made before the first web
  // process starts, and the page needs the scheme from its first fetch.
  bench::bare_context(sandbox, on_scheme);

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // Signals are connected before the handler names are registered, so no message can arrive
  // without a listener. The detail after :: limits each callback to its own handler.
  g_signal_connect(manager, "script-message-with-reply-received::ipcr", reinterpret_cast<GCallback>(on_message), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "ipcr", nullptr);
  g_signal_connect(manager, "script-message-received::done", reinterpret_cast<GCallback>(on_done), nullptr);
  webkit_user_content_manager_register_script_message_handler(manager, "done");
  WebKitUserScript* script = webkit_user_script_new(kInit, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);

  // Both placeholders must stay in kPage, since replace throws when the key is not found.
  std::string page = kPage;
  bench::replace(page, "%N", std::to_string(g_n));
  bench::replace(page, "%W", std::to_string(g_warmup));
  bench::show_page(manager, page);
  gtk_main();
  return 0;
}
