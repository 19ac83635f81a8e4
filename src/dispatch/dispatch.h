// The application's single handler of page commands.
#pragma once

#include <optional>
#include <string_view>

#include "shell/app.h"
#include "shell/request.h"

namespace telmi {

enum class CommandId {
  TtsStop,
  TtsSpeak,
  TtsAvailable,
  GateOpen,
  GateShow,
  AppReady,
  WindowCtl,
  OpenWindow,
  SigninMint,
  UpdateBegin,
  UpdateChunk,
  SigninShare,
  SigninState,
  SigninForget,
  UpdateInstall,
  OpenAppWindow,
  SigninForgetHere,
};

// The handled command for an exact, case-sensitive name; nullopt for every other name.
std::optional<CommandId> match_command(std::string_view name) noexcept;

// True when it took the request: a main-thread command has answered, a task command's task has
// started. False for every other name; the request is then left unanswered to the shell.
bool dispatch_command(shell::Request& request, const shell::App& app);

}  // namespace telmi
