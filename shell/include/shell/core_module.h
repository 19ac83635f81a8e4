// The interface of the shell's core modules ("plugin:MODULE|COMMAND").
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "shell/app.h"
#include "shell/request.h"

namespace shell {

// A module gets the part after "|" in request.command; returns false when it does not handle
// that command (the shell then answers "Command COMMAND not found").
using CoreModule = std::function<bool(std::string_view command, Request& request, const App& app)>;

struct NamedModule {
  std::string name;  // "path", "event", ...
  CoreModule handler;
};

// Modules that need no window internals live in their own files.
NamedModule path_module();

}  // namespace shell
