#include "ipc/caller.h"

namespace shell::ipc {

CallerAddress classify_caller(std::string_view address) {
  auto url = weburl::parse(address);
  if (!url) return CallerAddress{false, std::nullopt};
  // The local content origin and its base address live under the shell's own scheme, so the
  // test on the scheme covers them together with every other scheme the shell registers.
  const std::string_view scheme = url->scheme();
  if (scheme == kLocalScheme || scheme == kIpcScheme) return CallerAddress{true, std::nullopt};
  return CallerAddress{false, std::move(*url)};
}

}  // namespace shell::ipc
