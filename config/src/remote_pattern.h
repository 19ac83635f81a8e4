// URL patterns made from the remote origins of the AccessGrant.
#pragma once

#include <string>
#include <string_view>

#include "telmi/expected.h"
#include "weburl/urlpattern.h"

namespace config::detail {

// Parses `origin` as a URL Pattern constructor string and widens what an origin leaves out: an
// absent or empty search or hash, and an absent, empty or "/" pathname, become "*", so the
// pattern admits every address of its host.
telmi::expected<weburl::UrlPattern, std::string> make_remote_pattern(std::string_view origin);

}  // namespace config::detail
