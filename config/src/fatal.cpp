/*
 * Prints the reason to stderr and aborts, so no caller gets control back.
 */
#include "fatal.h"

#include <cstdio>
#include <cstdlib>

namespace config::detail {

void fatal_build_error(std::string_view what) noexcept {
  // `%.*s` takes the length, as a string_view need not end in a zero byte.
  std::fprintf(stderr, "broken build-time configuration: %.*s\n", static_cast<int>(what.size()), what.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace config::detail
