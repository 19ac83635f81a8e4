// The first IPC road: a fetch POST to the shell's own "ipc" scheme. The command and the invoke
// key travel in headers, the arguments in the body; the page's origin is the Origin header.
#include <cstring>
#include <optional>
#include <string>

#include "dispatch.h"
#include "ipc/answer.h"
#include "ipc/caller.h"
#include "ipc/decode.h"
#include "roads/responder_state.h"
#include "roads/roads.h"
#include "roads/scheme_response.h"

namespace shell::detail {

namespace {

// The returned view points into the header's own storage and is good only while the headers live
// and stay unchanged; a caller that needs the text later must copy it.
std::optional<std::string_view> header(SoupMessageHeaders* headers, std::string_view name) {
  if (headers == nullptr) return std::nullopt;
  const std::string key(name);
  const char* value = soup_message_headers_get_one(headers, key.c_str());
  return value ? std::optional<std::string_view>(value) : std::nullopt;
}

// Reads the whole body into the shell's one receive buffer: a fresh multi-megabyte allocation
// per call made large transfers slow and erratic, a reused buffer keeps them steady.
std::span<const std::uint8_t> read_body(AppCore& app, WebKitURISchemeRequest* request) {
  // The getter passes its reference to the caller, hence adopt rather than retain. It gives null
  // for a request without a body, which reads as an empty span.
  auto stream = GRef<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
  if (!stream) return {};
  constexpr std::size_t kStep = 64 * 1024;
  std::size_t used = 0;
  for (;;) {
    // room returns the whole free capacity, not just kStep, so a buffer grown by an earlier call
    // can take a large body in one read. Starting from nothing, a 100 KiB body fills 64 KiB, the
    // buffer doubles to 128 KiB, and the second read gets 36 KiB of the 64 KiB offered and ends
    // the loop.
    const std::span<std::uint8_t> room = app.receive_buffer.room(used, kStep);
    gsize got = 0;
    const gboolean read = g_input_stream_read_all(stream.get(), room.data(), room.size(), &got, nullptr, nullptr);
    used += got;
    // read_all blocks until the room is full, the stream ends or an error occurs, so a short count
    // means there is no more to read. A body that exactly fills the room takes one more round,
    // which reads zero bytes.
    if (!read || got < room.size()) break;
  }
  // This view is overwritten by the next body read and dangles if the buffer grows, so it must be
  // used up before then.
  return app.receive_buffer.view(used);
}

void answer_scheme(WebKitURISchemeRequest* request, const std::optional<std::string>& origin,
                   const ipc::Answer& answer) {
  const ipc::SchemeAnswer encoded = ipc::scheme_answer(answer);
  finish_scheme_request(request, encoded.status, ipc::kJsonType, encoded.body, ipc::cors_headers(origin));
}

Responder scheme_responder(const std::shared_ptr<WindowCore>& window, WebKitURISchemeRequest* request,
                           std::optional<std::string> origin) {
  auto state = std::make_shared<Responder::State>();
  // The answer may come long after the scheme callback has returned, so the delivery owns a
  // reference to the request and its own copy of the origin.
  state->deliver = [page = CallingPage(window), held = GRef<WebKitURISchemeRequest>::retain(request),
                    origin = std::move(origin)](const ipc::Answer& answer) {
    if (!page.still_there()) {
      // The page that asked is gone; the request is only released.
      fail_scheme_request(held.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED, "the page is gone");
      return;
    }
    answer_scheme(held.get(), origin, answer);
  };
  return Responder{std::move(state)};
}

}  // namespace

void on_ipc_scheme_request(WebKitURISchemeRequest* request, gpointer data) noexcept {
  auto& app = *static_cast<AppCore*>(data);
  // WebKit calls this function from C code, and an exception leaving a noexcept function would end
  // the process, so everything is caught here.
  try {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    std::optional<std::string> origin;
    if (auto value = header(headers, "Origin")) origin.emplace(*value);
    const char* method = webkit_uri_scheme_request_get_http_method(request);

    // A browser's CORS preflight names the custom headers but does not carry their values, so it
    // must be answered before the key is checked; otherwise the POST that follows would not be
    // sent.
    if (method != nullptr && std::strcmp(method, "OPTIONS") == 0) {
      finish_scheme_request(request, 204, "text/plain", {}, ipc::cors_headers(origin));
      return;
    }
    auto window = core_of(webkit_uri_scheme_request_get_web_view(request));
    const auto key = header(headers, ipc::kKeyHeader);
    if (!key || !app.key.matches(*key)) {
      note_dropped_call("scheme");
      if (window) {
        // The request gets its own reference and is finished by the deleter, when the last holder
        // lets go. Until then the page's fetch stays pending and learns nothing about why.
        window->hold_dropped(std::shared_ptr<void>(g_object_ref(request), [](void* held) {
          auto* dropped = static_cast<WebKitURISchemeRequest*>(held);
          fail_scheme_request(dropped, G_IO_ERROR, G_IO_ERROR_CANCELLED, "the page is gone");
          g_object_unref(dropped);
        }));
      } else {
        fail_scheme_request(request, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "refused");
      }
      return;
    }
    if (!window) {
      fail_scheme_request(request, G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such webview");
      return;
    }
    // Made before the remaining checks, so a wrong method or an undecodable body reaches the page
    // as a rejected command rather than a load error. If a step below throws while it is still
    // held here, its destructor sends the answer.
    Responder responder = scheme_responder(window, request, origin);
    if (method == nullptr || std::strcmp(method, "POST") != 0) {
      std::move(responder).reject("invalid IPC call: the method must be POST");
      return;
    }
    auto call = ipc::decode_call(header(headers, ipc::kCommandHeader), header(headers, "Content-Type"),
                                 read_body(app, request));
    if (!call) {
      std::move(responder).reject("invalid IPC call: " + call.error());
      return;
    }
    handle_call(app, window, std::move(*call), ipc::classify_caller(origin.value_or("")), std::move(responder));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ipc: the call failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "ipc: the call failed\n");
  }
}

}  // namespace shell::detail
