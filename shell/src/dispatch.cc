/*
 * Admits one decoded page call and carries it to its answer. The permission tables are asked
 * first, and an empty grant set ends the call with a rejection. Otherwise command, body, grants
 * and responder move into one Request, which goes to a core module when the name has the plugin
 * prefix and to the application's handler when it has not. An exception from either path is caught
 * and becomes a rejection.
 */
#include "dispatch.h"

#include <cstdio>

#include "runtime/escaped_exception.h"

namespace shell::detail {

namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

void run_core_command(AppCore& app, Request& request) {
  // The caller has checked the prefix. From `plugin:window|close` come module `window` and command
  // `close`; without a bar the whole rest is the module name and the command stays empty.
  const std::string_view name = std::string_view(request.command).substr(kPluginPrefix.size());
  const auto bar = name.find('|');
  const std::string_view module_name = name.substr(0, bar);
  const std::string_view command = bar == std::string_view::npos ? std::string_view() : name.substr(bar + 1);
  for (const NamedModule& module : app.modules) {
    if (module.name != module_name) continue;
    if (!module.handler(command, request, app.handle())) {
      std::move(request.responder).reject("Command " + std::string(command) + " not found");
    }
    return;
  }
  std::move(request.responder).reject("plugin " + std::string(module_name) + " not found");
}

}  // namespace

void note_dropped_call(std::string_view road) {
  std::fprintf(stderr, "ipc: dropped a call without the invoke key (%.*s road)\n", static_cast<int>(road.size()),
               road.data());
}

void handle_call(AppCore& app, const std::shared_ptr<WindowCore>& window, ipc::DecodedCall call,
                 const ipc::CallerAddress& caller, Responder responder) {
  config::AdmittedGrants grants;
  {
    const std::lock_guard lock(app.permissions_lock);
    // `who` borrows the URL from `caller`; the pointer is null for local callers and for addresses
    // that did not parse.
    const config::Caller who{caller.local, caller.url ? &*caller.url : nullptr};
    // Every window holds one webview under its own label.
    grants = app.context.permissions.admit(call.command, window->label, window->label, who);
  }
  if (grants.empty()) {
    std::move(responder).reject("Command " + call.command + " not allowed by ACL");
    return;
  }

  Request request{std::move(call.command), std::move(call.body), WebviewRef{window}, std::move(grants),
                  std::move(responder)};
  try {
    if (std::string_view(request.command).starts_with(kPluginPrefix)) {
      run_core_command(app, request);
    } else if (!app.handler || !app.handler(request, app.handle())) {
      std::move(request.responder).reject("Command " + request.command + " not found");
    }
  } catch (...) {
    const auto text = escaped_exception_text();
    report_escaped_exception("command", request.command);
    // A handler may answer and then throw, so the rejection is sent only while the call is still
    // open.
    if (!request.responder.answered()) std::move(request.responder).reject(text ? "internal error: " + *text : "internal error");
  }
}

}  // namespace shell::detail
