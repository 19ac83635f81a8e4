// The built-in start address and the panel's host, the one test every address check uses.
#pragma once

#include "telmi/expected.h"
#include "weburl/url.h"

namespace telmi {

// BUILTIN_START_ADDRESS parsed once.
const telmi::expected<weburl::Url, weburl::ParseError>& builtin_start_url();

// True when url is https and its host, as the parser writes it, equals the host of the
// built-in start address byte for byte. Ports, user information, path, query and fragment
// do not count.
bool is_https_on_panel_host(const weburl::Url& url, const weburl::Url& builtin);

}  // namespace telmi
