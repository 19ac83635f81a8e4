// What the core modules share: argument sources and the calling window.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "runtime/arg_reader.h"
#include "shell/request.h"
#include "window/window_core.h"

namespace shell::detail {

inline argread::ArgSource arguments(std::string_view command, const Request& request) {
  return argread::ArgSource{command, std::get_if<Json>(&request.body)};
}

// The calling window, or the one an optional `label` argument names. Main thread.
telmi::expected<std::shared_ptr<WindowCore>, std::string> target_window(std::string_view command,
                                                                        const Request& request);

}  // namespace shell::detail
