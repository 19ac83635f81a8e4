// The basic URL parser run with a state override on a dummy URL, for the encoding callbacks of
// URL Pattern (https://urlpattern.spec.whatwg.org/#canon-encoding-callbacks). nullopt is failure
// (for the path, query and fragment only a value past the size a URL can hold).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace weburl::detail {

// The host that the hostname state writes, serialized.
std::optional<std::string> canonical_hostname(std::string_view value);
// The port that the port state writes for a URL of the given scheme, serialized ("" when null).
std::optional<std::string> canonical_port(std::string_view value, std::string_view scheme);
// The path that the path start state writes on a special URL with an empty path, serialized.
std::optional<std::string> canonical_pathname(std::string_view value);
// The opaque path that the opaque path state writes.
std::optional<std::string> canonical_opaque_pathname(std::string_view value);
// The query that the query state writes on a special URL.
std::optional<std::string> canonical_search(std::string_view value);
// The fragment that the fragment state writes.
std::optional<std::string> canonical_hash(std::string_view value);

}  // namespace weburl::detail
