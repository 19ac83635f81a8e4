// plugin:menu: native menus a page builds, held as its resources.
#pragma once

#include "shell/core_module.h"

namespace shell::detail {

NamedModule menu_module();

}  // namespace shell::detail
