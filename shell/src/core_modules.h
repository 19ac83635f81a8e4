// The shell's core modules, in the order they are registered.
#pragma once

#include <vector>

#include "shell/core_module.h"

namespace shell::detail {

std::vector<NamedModule> core_modules();

NamedModule app_module();
NamedModule window_module();
NamedModule webview_module();
NamedModule resources_module();

}  // namespace shell::detail
