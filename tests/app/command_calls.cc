/*
 * Runs one page command against an application without a window and returns the answer its
 * responder delivered. JSON text is parsed by call and handed to call_body, which builds the
 * request and picks the dispatcher or the given function.
 */
#include "command_calls.h"

#include <optional>
#include <string>

#include "app_core.h"
#include "dispatch/dispatch.h"
#include "roads/responder_state.h"
#include "shell/main_thread.h"
#include "update/update_slot.h"

namespace telmi::testing {

CommandCalls::CommandCalls() {
  shell::mark_main_thread();
  auto core = std::make_shared<shell::detail::AppCore>(config::AppContext{}, nullptr, nullptr,
                                                       shell::ipc::InvokeKey::from_bytes({}));
  app_ = shell::App{std::move(core)};
  app_.manage(std::make_shared<UpdateSlot>());
}

shell::ipc::Answer CommandCalls::call(std::string_view command, std::string_view body_json) {
  return call_body(command, shell::Json::parse(body_json));
}

shell::ipc::Answer CommandCalls::call_body(std::string_view command, shell::Body body,
                                           void (*run)(shell::Request&, const shell::App&)) {
  std::optional<shell::ipc::Answer> answer;
  auto state = std::make_shared<shell::Responder::State>();
  // Writes into a local of this call, so it may run only while call_body does; if it ran twice,
  // the later answer would stand.
  state->deliver = [&answer](const shell::ipc::Answer& a) { answer = a; };
  shell::Request request{std::string(command), std::move(body), shell::WebviewRef{}, {}, shell::Responder{state}};
  // With `run` the dispatcher is bypassed, so the command name is merely carried in the request
  // and selects nothing.
  if (run) {
    run(request, app_);
  } else if (!dispatch_command(request, app_)) {
    return err("not handled");
  }
  // Main-thread commands answer before they return, and the answer reaches the page at once.
  if (!answer) return err("no answer before the command returned");
  return *answer;
}

}  // namespace telmi::testing
