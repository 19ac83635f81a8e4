// The fallback IPC road: the script-message channel "ipc" with a reply. The handler exists only
// in the shell's own script world, where only the shell's script of the top frame runs, so every
// message comes from the page the top frame shows, and that page's address is the caller. The
// script posts {cmd, key, kind, payload}; payload is the JSON text of the arguments or the bytes
// in base64, or, for arguments that are an object of text members alone, the JSON text of the
// members' names, with the texts in `values`. The reply is the answer's JSON text, which the
// script hands on as it is.
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dispatch.h"
#include "ipc/answer.h"
#include "ipc/caller.h"
#include "ipc/decode.h"
#include "ipc/json_text.h"
#include "roads/ascii_text.h"
#include "roads/responder_state.h"
#include "roads/roads.h"

namespace shell::detail {

namespace {

// A string member as bytes with their length: a NUL inside the text must cut nothing short.
// jsc_value_to_string_as_bytes would say where the text ends, but it holds the text in a buffer
// of three times the string's length from WebKit's own allocator, which keeps freed memory for
// a while: a transfer of 64 MiB in 1 MiB pieces grew the process by about 10 MB more than the
// same transfer read with jsc_value_to_string, in 4 MiB pieces by about 20 MB. That one writes
// into memory that is given back at once, but its text ends at a NUL; the text is the whole
// string when it is as many ASCII bytes as the string has code units.
GBytesPtr string_bytes(const GRef<JSCValue>& value) {
  if (!value || !jsc_value_is_string(value.get())) return nullptr;
  std::unique_ptr<char, decltype(&g_free)> text(jsc_value_to_string(value.get()), g_free);
  auto length = GRef<JSCValue>::adopt(jsc_value_object_get_property(value.get(), "length"));
  if (text && length && jsc_value_is_number(length.get())) {
    const std::size_t size = std::strlen(text.get());
    const bool whole = static_cast<double>(size) == jsc_value_to_double(length.get());
    if (whole && is_ascii(std::string_view(text.get(), size))) {
      return GBytesPtr(g_bytes_new_take(text.release(), size));
    }
  }
  return GBytesPtr(jsc_value_to_string_as_bytes(value.get()));
}

GBytesPtr string_member_bytes(JSCValue* object, const char* name) {
  return string_bytes(GRef<JSCValue>::adopt(jsc_value_object_get_property(object, name)));
}

std::span<const std::uint8_t> bytes_of(const GBytesPtr& bytes) {
  gsize size = 0;
  const auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes.get(), &size));
  return {data, data != nullptr ? size : 0};
}

std::string text_of(const GBytesPtr& bytes) {
  const auto text = bytes_of(bytes);
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

std::optional<std::string> string_member(JSCValue* object, const char* name) {
  const GBytesPtr bytes = string_member_bytes(object, name);
  if (!bytes) return std::nullopt;
  return text_of(bytes);
}

// The kind of arguments that only this road carries.
constexpr std::string_view kTextFieldsKind = "text-fields";

// The arguments object rebuilt from its members' names (a JSON array of texts) and their texts,
// as parsing the object's JSON text would have built it.
telmi::expected<Body, std::string> text_fields_body(JSCValue* message) {
  const auto not_json = [] { return telmi::unexpected(std::string("the arguments are not valid JSON")); };
  const GBytesPtr names_text = string_member_bytes(message, "payload");
  auto values = GRef<JSCValue>::adopt(jsc_value_object_get_property(message, "values"));
  if (!names_text || !values || !jsc_value_is_array(values.get())) {
    return telmi::unexpected(std::string("the arguments are missing"));
  }
  auto names = ipc::parse_json_text(bytes_of(names_text), 1);
  if (!names || !names->is_array()) return not_json();
  auto count = GRef<JSCValue>::adopt(jsc_value_object_get_property(values.get(), "length"));
  if (!count || !jsc_value_is_number(count.get()) ||
      jsc_value_to_double(count.get()) != static_cast<double>(names->size())) {
    return not_json();
  }
  Json arguments = Json::object();
  for (std::size_t i = 0; i < names->size(); ++i) {
    const Json& name = (*names)[i];
    const GBytesPtr text = string_bytes(
        GRef<JSCValue>::adopt(jsc_value_object_get_property_at_index(values.get(), static_cast<guint>(i))));
    if (!name.is_string() || !text) return not_json();
    arguments[name.get_ref<const std::string&>()] = text_of(text);
  }
  return Body{std::move(arguments)};
}

// The payload: JSON text for the JSON kind, base64 text for bytes.
telmi::expected<Body, std::string> payload_body(JSCValue* message, ipc::BodyKind kind) {
  const GBytesPtr payload = string_member_bytes(message, "payload");
  if (kind == ipc::BodyKind::Json) {
    if (!payload) return telmi::unexpected(std::string("the arguments are missing"));
    return ipc::decode_body(kind, bytes_of(payload));
  }
  // Structured cloning across the channel loses typed arrays, so the page sends bytes as base64.
  if (!payload) return telmi::unexpected(std::string("the bytes are missing"));
  const auto text = bytes_of(payload);
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  gint state = 0;
  guint save = 0;
  bytes.resize(g_base64_decode_step(reinterpret_cast<const gchar*>(text.data()), text.size(), bytes.data(), &state,
                                    &save));
  return Body{std::move(bytes)};
}

Responder message_responder(const std::shared_ptr<WindowCore>& window, JSCValue* message,
                            WebKitScriptMessageReply* reply) {
  auto state = std::make_shared<Responder::State>();
  webkit_script_message_reply_ref(reply);
  auto held = std::shared_ptr<WebKitScriptMessageReply>(reply, webkit_script_message_reply_unref);
  state->deliver = [page = CallingPage(window), held = std::move(held),
                    context = GRef<JSCContext>::retain(jsc_value_get_context(message))](const ipc::Answer& answer) {
    if (!page.still_there()) return;  // dropped with the reply
    const std::string text = ipc::message_answer(answer);
    const GBytesPtr bytes(g_bytes_new(text.data(), text.size()));
    auto value = GRef<JSCValue>::adopt(jsc_value_new_string_from_bytes(context.get(), bytes.get()));
    webkit_script_message_reply_return_value(held.get(), value.get());
  };
  return Responder{std::move(state)};
}

struct RoadData {
  AppCore* app;
  std::weak_ptr<WindowCore> window;
};

void free_road_data(gpointer data, GClosure*) noexcept { const std::unique_ptr<RoadData> owned(static_cast<RoadData*>(data)); }

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) noexcept {
  auto& road = *static_cast<RoadData*>(data);
  try {
    auto window = road.window.lock();
    if (!window || window->webview == nullptr) return TRUE;
    const auto key = jsc_value_is_object(message) ? string_member(message, "key") : std::nullopt;
    if (!key || !road.app->key.matches(*key)) {
      note_dropped_call("message");
      webkit_script_message_reply_ref(reply);
      window->hold_dropped(std::shared_ptr<void>(reply, [](void* held) {
        webkit_script_message_reply_unref(static_cast<WebKitScriptMessageReply*>(held));
      }));
      return TRUE;
    }
    Responder responder = message_responder(window, message, reply);
    const auto command = string_member(message, "cmd");
    if (!command || command->empty()) {
      std::move(responder).reject("invalid IPC call: the call names no command");
      return TRUE;
    }
    const auto kind_text = string_member(message, "kind");
    const bool text_fields = kind_text == kTextFieldsKind;
    const auto kind = text_fields ? ipc::BodyKind::Json : ipc::body_kind(kind_text);
    if (!kind) {
      std::move(responder).reject("invalid IPC call: " + kind.error());
      return TRUE;
    }
    auto body = text_fields ? text_fields_body(message) : payload_body(message, *kind);
    if (!body) {
      std::move(responder).reject("invalid IPC call: " + body.error());
      return TRUE;
    }
    handle_call(*road.app, window, ipc::DecodedCall{std::move(*command), std::move(*body)},
                ipc::classify_caller(window->page_address()), std::move(responder));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ipc: the call failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "ipc: the call failed\n");
  }
  return TRUE;
}

}  // namespace

void connect_message_road(WebKitUserContentManager* manager, const std::shared_ptr<WindowCore>& window) {
  std::string signal = std::string("script-message-with-reply-received::") + kMessageChannel;
  g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(on_message),
                        std::make_unique<RoadData>(RoadData{&window->app, window}).release(),
                        free_road_data, GConnectFlags(0));
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kMessageChannel, kMessageWorld);
}

}  // namespace shell::detail
