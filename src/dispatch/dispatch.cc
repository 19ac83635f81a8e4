#include "dispatch/dispatch.h"

#include <cstdlib>
#include <memory>

#include "commands.h"
#include "shell/tasks.h"

namespace telmi {

std::optional<CommandId> match_command(std::string_view name) noexcept {
  // One length test, then at most four whole-name comparisons.
  switch (name.size()) {
    case 8:
      if (name == "tts_stop") return CommandId::TtsStop;
      break;
    case 9:
      if (name == "tts_speak") return CommandId::TtsSpeak;
      break;
    case 13:
      if (name == "tts_available") return CommandId::TtsAvailable;
      break;
    case 15:
      if (name == "telmi_gate_open") return CommandId::GateOpen;
      if (name == "telmi_gate_show") return CommandId::GateShow;
      if (name == "telmi_app_ready") return CommandId::AppReady;
      break;
    case 16:
      if (name == "telmi_window_ctl") return CommandId::WindowCtl;
      break;
    case 17:
      if (name == "telmi_open_window") return CommandId::OpenWindow;
      if (name == "telmi_signin_mint") return CommandId::SigninMint;
      break;
    case 18:
      if (name == "telmi_update_begin") return CommandId::UpdateBegin;
      if (name == "telmi_update_chunk") return CommandId::UpdateChunk;
      if (name == "telmi_signin_share") return CommandId::SigninShare;
      if (name == "telmi_signin_state") return CommandId::SigninState;
      break;
    case 19:
      if (name == "telmi_signin_forget") return CommandId::SigninForget;
      break;
    case 20:
      if (name == "telmi_update_install") return CommandId::UpdateInstall;
      break;
    case 21:
      if (name == "telmi_open_app_window") return CommandId::OpenAppWindow;
      break;
    case 24:
      if (name == "telmi_signin_forget_here") return CommandId::SigninForgetHere;
      break;
    default:
      break;
  }
  return std::nullopt;
}

namespace {

using Body = void (*)(Request&, const App&);

// The whole request moves into the task; nobody keeps a handle to it.
void spawn_task(Body body, Request& request, const App& app) {
  auto owned = std::make_shared<Request>(std::move(request));
  shell::TaskRuntime::get().spawn([body, owned, app] { body(*owned, app); });
}

// The body of each command and whether it runs as a task.
struct Route {
  Body body;
  bool task;
};

Route route_of(CommandId id) {
  switch (id) {
    case CommandId::TtsStop: return {tts_stop, false};
    case CommandId::TtsSpeak: return {tts_speak, false};
    case CommandId::TtsAvailable: return {tts_available, false};
    case CommandId::GateOpen:
    case CommandId::GateShow: return {telmi_gate_open, false};
    case CommandId::AppReady: return {telmi_app_ready, false};
    case CommandId::WindowCtl: return {telmi_window_ctl, true};
    case CommandId::OpenWindow: return {telmi_open_window, true};
    case CommandId::OpenAppWindow: return {telmi_open_app_window, false};
    case CommandId::UpdateBegin: return {telmi_update_begin, false};
    case CommandId::UpdateChunk: return {telmi_update_chunk, false};
    case CommandId::UpdateInstall: return {telmi_update_install, false};
    case CommandId::SigninState: return {telmi_signin_state, false};
    case CommandId::SigninMint: return {telmi_signin_mint, true};
    case CommandId::SigninShare: return {telmi_signin_share, true};
    case CommandId::SigninForget: return {telmi_signin_forget, true};
    case CommandId::SigninForgetHere: return {telmi_signin_forget_here, true};
  }
  std::abort();  // every CommandId has its route above
}

}  // namespace

bool dispatch_command(shell::Request& request, const shell::App& app) {
  const auto id = match_command(request.command);
  if (!id) return false;
  const Route route = route_of(*id);
  if (route.task) {
    spawn_task(route.body, request, app);
  } else {
    route.body(request, app);
  }
  return true;
}

}  // namespace telmi
