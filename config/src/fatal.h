// The end of the process for broken build-time data: nothing can be done about it at run time.
#pragma once

#include <string_view>

namespace config::detail {

[[noreturn]] void fatal_build_error(std::string_view what) noexcept;

}  // namespace config::detail
