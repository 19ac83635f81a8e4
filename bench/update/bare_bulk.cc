// The bare WebKitGTK bulk push, without the shell: a page sends a payload as base64 text in
// pieces, each acknowledged before the next, over the two channels the shell also uses:
//   scheme   a fetch POST to a secure, CORS-enabled custom scheme, the base64 text as the body;
//   message  a script message with reply, {sum, data} with the base64 text in data.
// The native side decodes every piece (g_base64_decode_inplace) and checks a 32-bit word sum
// sent by the page, which is timed apart and left out. One BULK line per road and piece size:
// MB/s (10^6 B/s) of decoded payload over the page's wall time of the transfer (the encoding
// happens before the clock starts). Before each transfer a MARK line says that the pieces are
// encoded and, 600 ms later, one that the transfer starts, so that the driver can measure this
// process's memory around the transfer as it measures the application's. With --road, the
// process moves only that road's pieces, 1 MiB then 4 MiB, as one application process does.
//   bench_update_bare [--mib 64] [--rotate K] [--road scheme|message] [--sandbox]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "bare_webkit.h"
#include "embedded/bench_update_payload.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Totals {
  double native_ms = 0;
  double verify_ms = 0;
  long long bytes = 0;
  int bad = 0;
};
Totals g_totals;  // reset by the page's "start" message before each road and size
bool g_sandbox = false;

// Decodes in place, checks the word sum; the decoded length, or 0 when the sum is wrong.
std::size_t decode_and_check(char* text, unsigned expected_sum) {
  gsize n = 0;
  guchar* bytes = g_base64_decode_inplace(text, &n);
  const double t = bench::now_ms();
  unsigned sum = 0;
  for (gsize i = 0; i + 4 <= n; i += 4) {
    unsigned word = 0;
    std::memcpy(&word, bytes + i, 4);
    sum += word;
  }
  g_totals.verify_ms += bench::now_ms() - t;
  g_totals.bytes += static_cast<long long>(n);
  if (sum != expected_sum) {
    ++g_totals.bad;
    return 0;
  }
  return n;
}

// What either road answers a piece with: whether it decoded and checked, and its length.
std::string answer(std::size_t n) {
  return std::string("{\"ok\":") + (n ? "true" : "false") + ",\"n\":" + std::to_string(n) + "}";
}

void on_scheme(WebKitURISchemeRequest* request, gpointer) noexcept {
  const double t = bench::now_ms();
  // One receive buffer for every piece, as the shell keeps one.
  static std::string text;
  text.clear();
  if (GInputStream* in = webkit_uri_scheme_request_get_http_body(request)) {
    char buffer[1 << 16];
    gssize got = 0;
    while ((got = g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr)) > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    }
    g_object_unref(in);
  }
  const char* sum = std::strstr(webkit_uri_scheme_request_get_uri(request), "sum=");
  const std::size_t n = decode_and_check(text.data(), sum ? static_cast<unsigned>(std::strtoul(sum + 4, nullptr, 10)) : 0);
  bench::finish_json(request, 200, answer(n));
  g_totals.native_ms += bench::now_ms() - t;
}

gboolean on_bulk(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) noexcept {
  const double t = bench::now_ms();
  JSCValue* data = jsc_value_object_get_property(value, "data");
  JSCValue* sum = jsc_value_object_get_property(value, "sum");
  char* text = jsc_value_to_string(data);
  const auto expected = static_cast<unsigned>(jsc_value_to_double(sum));
  g_object_unref(data);
  g_object_unref(sum);
  const std::size_t n = decode_and_check(text, expected);
  g_free(text);
  JSCValue* json = jsc_value_new_from_json(jsc_value_get_context(value), answer(n).c_str());
  webkit_script_message_reply_return_value(reply, json);
  g_object_unref(json);
  g_totals.native_ms += bench::now_ms() - t;
  return TRUE;
}

std::string string_property(JSCValue* value, const char* name) {
  JSCValue* member = jsc_value_object_get_property(value, name);
  char* text = jsc_value_to_string(member);
  std::string out = text ? text : "";
  g_free(text);
  g_object_unref(member);
  return out;
}

double number_property(JSCValue* value, const char* name) {
  JSCValue* member = jsc_value_object_get_property(value, name);
  const double out = jsc_value_to_double(member);
  g_object_unref(member);
  return out;
}

void print_mark(const char* what, JSCValue* value) {
  std::printf("MARK %s road=%s piece_mib=%.0f\n", what, string_property(value, "road").c_str(),
              number_property(value, "pieceMiB"));
  std::fflush(stdout);
}

// {encoded} marks, {start} resets the totals and marks, {road, pieceMiB, wallMs} reports,
// {error} fails, {end} quits.
void on_control(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) noexcept {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (jsc_value_object_has_property(value, "encoded")) {
    print_mark("encoded", value);
    return;
  }
  if (jsc_value_object_has_property(value, "start")) {
    g_totals = Totals{};
    print_mark("start", value);
    return;
  }
  if (jsc_value_object_has_property(value, "error")) {
    std::printf("FAILED %s\n", string_property(value, "error").c_str());
    std::exit(1);
  }
  if (jsc_value_object_has_property(value, "end")) {
    gtk_main_quit();
    return;
  }
  const double wall = number_property(value, "wallMs");
  std::printf("BULK who=bare road=%s piece_mib=%.0f sandbox=%d payload_mib=%.1f bad=%d wall_ms=%.1f mb_per_s=%.1f "
              "native_ms=%.1f verify_ms=%.1f\n",
              string_property(value, "road").c_str(), number_property(value, "pieceMiB"), g_sandbox ? 1 : 0,
              static_cast<double>(g_totals.bytes) / 1048576.0, g_totals.bad, wall,
              static_cast<double>(g_totals.bytes) / 1e6 / (wall / 1e3), g_totals.native_ms, g_totals.verify_ms);
  std::fflush(stdout);
}

constexpr const char* kPage = R"HTML(<!doctype html><html><body><script>
%PAYLOAD
(async () => {
  const TOTAL = %MIB * 1048576, rotate = %ROTATE, only = %ROAD, control = window.webkit.messageHandlers.control;
  const payload = makePayload(TOTAL);
  const send = {
    scheme: (p) => fetch('ipc://localhost/bulk?sum=' + p.sum, {method: 'POST', body: p.data}).then((r) => r.json()),
    message: (p) => window.webkit.messageHandlers.bulk.postMessage(p),
  };
  let runs = [['scheme', 1], ['message', 1], ['scheme', 4], ['message', 4]];
  runs = only ? runs.filter(([road]) => road === only) : runs.slice(rotate % 4).concat(runs.slice(0, rotate % 4));
  for (const [road, pieceMiB] of runs) {
    const size = pieceMiB * 1048576, pieces = [];
    for (let off = 0; off < TOTAL; off += size) {
      const bytes = payload.subarray(off, off + size);
      pieces.push({sum: wordSum(bytes), data: encode(bytes)});
    }
    control.postMessage({encoded: true, road, pieceMiB});
    await new Promise((done) => setTimeout(done, 600));
    control.postMessage({start: true, road, pieceMiB});  // messages arrive in order: this lands before the first piece
    const t0 = performance.now();
    for (const p of pieces) {
      const r = await send[road](p);
      if (!r.ok) throw new Error('a piece was refused on road ' + road);
    }
    control.postMessage({road, pieceMiB, wallMs: performance.now() - t0});
  }
  control.postMessage({end: true});
})().catch((e) => window.webkit.messageHandlers.control.postMessage({error: String(e)}));
</script></body></html>)HTML";

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  int mib = 64, rotate = 0;
  std::string road;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--sandbox") g_sandbox = true;
    if (arg == "--mib" && i + 1 < argc) mib = std::atoi(argv[++i]);
    if (arg == "--rotate" && i + 1 < argc) rotate = std::atoi(argv[++i]);
    if (arg == "--road" && i + 1 < argc) road = argv[++i];
  }
  if (!road.empty() && road != "scheme" && road != "message") {
    std::fprintf(stderr, "--road takes scheme or message\n");
    return 2;
  }
  bench::bare_context(g_sandbox, on_scheme);

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  g_signal_connect(manager, "script-message-with-reply-received::bulk", reinterpret_cast<GCallback>(on_bulk), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "bulk", nullptr);
  g_signal_connect(manager, "script-message-received::control", reinterpret_cast<GCallback>(on_control), nullptr);
  webkit_user_content_manager_register_script_message_handler(manager, "control");

  std::string page = kPage;
  bench::replace(page, "%MIB", std::to_string(mib));
  bench::replace(page, "%ROTATE", std::to_string(rotate));
  bench::replace(page, "%ROAD", road.empty() ? "''" : "'" + road + "'");
  bench::replace(page, "%PAYLOAD", bench::embedded::bench_update_payload());
  bench::show_page(manager, page);
  g_timeout_add_seconds(
      280, [](gpointer) noexcept -> gboolean {
        std::printf("TIMEOUT\n");
        std::exit(1);
      },
      nullptr);
  gtk_main();
  return 0;
}
