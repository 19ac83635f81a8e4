// Who is calling: a page of the application's own content (local) or any other page (remote,
// identified by its address).
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "weburl/url.h"

namespace shell::ipc {

// The schemes the shell serves itself: the local content origin's and the IPC channel's.
inline constexpr std::string_view kLocalScheme = "telmi-local";
inline constexpr std::string_view kIpcScheme = "ipc";
inline constexpr std::string_view kLocalOrigin = "telmi-local://localhost";

struct CallerAddress {
  bool local = false;
  // The parsed address of a remote caller; none when it did not parse (such a caller matches
  // no remote grant).
  std::optional<weburl::Url> url;
};

// `address` is the Origin header on the URI-scheme road and the webview's current address on
// the message road.
CallerAddress classify_caller(std::string_view address);

}  // namespace shell::ipc
