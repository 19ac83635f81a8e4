/*
 * Parses the built-in address on first use, keeping a failure as well as a success, and compares
 * other addresses with it by scheme and host.
 */
#include "startup/panel_address.h"

#include <telmi/build_settings.h>

namespace telmi {

const telmi::expected<weburl::Url, weburl::ParseError>& builtin_start_url() {
  static const auto parsed = weburl::parse(settings::kBuiltinStartAddress);
  return parsed;
}

bool is_https_on_panel_host(const weburl::Url& url, const weburl::Url& builtin) {
  return url.scheme() == "https" && url.has_host() && builtin.has_host() &&
         url.hostname() == builtin.hostname();
}

}  // namespace telmi
