/*
 * Carries events to pages and to native listeners, and answers the page commands that listen for
 * and send them. Delivery to a page ends in deliver_text_to_page, which runs a script only when
 * page_listeners holds an id for that event; listen and unlisten keep that table. Native listeners
 * are called directly with the JSON value. Names sent by a page pass check_event_name first, while
 * the deliver functions take theirs as given.
 */
#include "window/events.h"

#include <algorithm>

#include "ipc/answer.h"
#include "modules/module_support.h"
#include "runtime/arg_reader.h"
#include "runtime/escaped_exception.h"

namespace shell::detail {

namespace {

// The page API's private entry for events; it exists only in the top frame.
constexpr std::string_view kEventSink = "__TELMI_EVENT_SINK__";

telmi::expected<std::string, std::string> event_argument(std::string_view command, const Request& request) {
  auto event = argread::required_text(arguments(command, request), "event");
  if (!event) return event;
  if (auto checked = check_event_name(*event); !checked) {
    return telmi::unexpected(argread::argument_error(command, "event", checked.error()));
  }
  return event;
}

Json payload_argument(std::string_view command, const Request& request) {
  auto payload = argread::optional_value(arguments(command, request), "payload");
  // A failed read and an absent payload both end as JSON null, so this argument never makes a
  // command fail.
  if (payload && *payload) return ***payload;
  return Json(nullptr);
}

// Serves both commands: add picks the name of the id's argument and the change made to the table.
// The id comes from the page, and listen answers with it.
telmi::expected<Json, std::string> listen(std::string_view command, Request& request, bool add) {
  auto event = event_argument(command, request);
  if (!event) return telmi::unexpected(std::move(event).error());
  auto id = argread::required_u64(arguments(command, request), add ? "handler" : "eventId");
  if (!id) return telmi::unexpected(std::move(id).error());
  auto window = request.webview.core().lock();
  if (!window || window->window == nullptr) return telmi::unexpected(std::string(kWindowGone));
  if (add) {
    // A set, so the same id sent twice counts once and one unlisten removes it.
    window->page_listeners[*event].insert(*id);
    return Json(*id);
  }
  // An unknown event or id is no error and answers null as well. An emptied set is erased with its
  // key, so that the table does not collect events nobody listens to.
  if (auto found = window->page_listeners.find(*event); found != window->page_listeners.end()) {
    found->second.erase(*id);
    if (found->second.empty()) window->page_listeners.erase(found);
  }
  return Json(nullptr);
}

// The target of emit_to: a label, or an object that carries one.
telmi::expected<std::string, std::string> target_label(std::string_view command, const Request& request) {
  auto target = argread::required_value(arguments(command, request), "target");
  if (!target) return telmi::unexpected(std::move(target).error());
  const Json& value = **target;
  if (value.is_string()) return value.get<std::string>();
  if (value.is_object() && value.contains("label") && value["label"].is_string()) return value["label"].get<std::string>();
  return telmi::unexpected(argread::argument_error(command, "target", argread::type_mismatch(value, "a label")));
}

}  // namespace

telmi::expected<void, std::string> check_event_name(std::string_view event) {
  // all_of is true for an empty range, hence the separate test. "a:b" passes and "a.b" fails.
  if (event.empty() || !std::all_of(event.begin(), event.end(), is_name_char)) {
    return telmi::unexpected(std::string(
        "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."));
  }
  return {};
}

// The script's last value is a function, which cannot be sent back: WebKit then hands the
// evaluation's end over as an error, which nobody waits for. Any value that can be sent back is
// turned into a script value in this process first, and the first one starts JavaScriptCore here,
// megabytes that a process which only ever answers on the scheme road has no other use for.
constexpr std::string_view kNoResult = ";(function () {})";

// payload_text goes into the script as it stands, so it must be complete JSON text. Event "saved"
// with payload {"n":1} runs __TELMI_EVENT_SINK__({"event":"saved","payload":{"n":1}}), followed by
// kNoResult.
static void deliver_text_to_page(WindowCore& window, std::string_view event, std::string_view payload_text) {
  if (window.webview == nullptr || !window.listens(event)) return;
  std::string script = std::string(kEventSink) + "({\"event\":" + ipc::json_text(Json(event)) + ",\"payload\":";
  script.append(payload_text);
  script += "})";
  script += kNoResult;
  webkit_web_view_evaluate_javascript(window.webview, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

void deliver_to_page(WindowCore& window, std::string_view event, const Json& payload) {
  deliver_text_to_page(window, event, ipc::json_text(payload));
}

void deliver_to_native(AppCore& app, std::string_view event, const Json& payload) {
  // The matching functions are copied under the lock and called after its release, so a listener
  // may itself take the lock without deadlock. One removed in between still gets this event.
  std::vector<std::function<void(const Json&)>> targets;
  {
    const std::lock_guard lock(app.native_listeners_lock);
    for (const auto& [id, listener] : app.native_listeners) {
      if (listener.event == event) targets.push_back(listener.fn);
    }
  }
  for (const auto& fn : targets) {
    // One throwing listener must not keep the event from the rest, nor unwind into the toolkit's C
    // code when a signal handler such as on_data is the caller.
    try {
      fn(payload);
    } catch (...) {
      report_escaped_exception("a listener of", event);
    }
  }
}

void deliver_everywhere(AppCore& app, std::string_view event, const Json& payload) {
  // The payload is serialised once here, however many windows there are.
  deliver_everywhere_text(app, event, ipc::json_text(payload), payload);
}

void deliver_everywhere_text(AppCore& app, std::string_view event, std::string_view payload_text, const Json& payload) {
  for (const auto& window : app.window_list()) deliver_text_to_page(*window, event, payload_text);
  deliver_to_native(app, event, payload);
}

static telmi::expected<Json, std::string> emit(std::string_view command, Request& request, AppCore& app) {
  auto event = event_argument(command, request);
  if (!event) return telmi::unexpected(std::move(event).error());
  deliver_everywhere(app, *event, payload_argument(command, request));
  return Json(nullptr);
}

static telmi::expected<Json, std::string> emit_to(std::string_view command, Request& request, AppCore& app) {
  auto label = target_label(command, request);
  if (!label) return telmi::unexpected(std::move(label).error());
  auto event = event_argument(command, request);
  if (!event) return telmi::unexpected(std::move(event).error());
  // An unknown label is answered with null just like a delivery, so the caller cannot tell the two
  // apart. Native listeners are not called.
  if (auto target = app.find_window(*label)) deliver_to_page(*target, *event, payload_argument(command, request));
  return Json(nullptr);
}

NamedModule event_module() {
  // False means the command is none of these and leaves the responder unused; true means it has
  // been answered, be it with an error.
  return NamedModule{"event", [](std::string_view command, Request& request, const App& handle) -> bool {
                       AppCore& app = *handle.core();
                       telmi::expected<Json, std::string> answer;
                       if (command == "listen") {
                         answer = listen(command, request, true);
                       } else if (command == "unlisten") {
                         answer = listen(command, request, false);
                       } else if (command == "emit") {
                         answer = emit(command, request, app);
                       } else if (command == "emit_to") {
                         answer = emit_to(command, request, app);
                       } else {
                         return false;
                       }
                       std::move(request.responder).answer(std::move(answer));
                       return true;
                     }};
}

}  // namespace shell::detail
