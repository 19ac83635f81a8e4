/*
 * Turns a remote origin into a URL pattern: parse the text, widen search, hash and pathname, then
 * create the pattern. If parsing or creation fails, the caller gets a message quoting the origin.
 */
#include "remote_pattern.h"

#include <optional>

namespace config::detail {
namespace {

// `slash_too` is set for the pathname alone: "/" becomes "*", but "/app" stays as written.
void widen(std::optional<std::string>& component, bool slash_too) {
  if (!component || component->empty() || (slash_too && *component == "/")) component = "*";
}

}  // namespace

telmi::expected<weburl::UrlPattern, std::string> make_remote_pattern(std::string_view origin) {
  auto init = weburl::parse_constructor_string(origin);
  if (!init) return telmi::unexpected("address pattern `" + std::string{origin} + "`: " + init.error().message);
  widen(init->search, false);
  widen(init->hash, false);
  widen(init->pathname, true);
  auto pattern = weburl::UrlPattern::create(*init);
  if (!pattern) return telmi::unexpected("address pattern `" + std::string{origin} + "`: " + pattern.error().message);
  return std::move(*pattern);
}

}  // namespace config::detail
