// The URL Standard's URL record, its basic URL parser and its serializers.
// https://url.spec.whatwg.org/
//
// Pure and thread-safe: no global state; every function may run on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "telmi/expected.h"

namespace weburl {

// The validation error that ended a parse, by the Standard's own name (for instance
// "missing-scheme-non-relative-URL", "host-invalid-code-point" or "port-out-of-range").
struct ParseError {
  std::string message;
};

// A parsed URL. Components are stored serialized inside one href buffer with offsets, so
// getters return views into it and a parse allocates only that buffer on the common path.
class Url {
 public:
  // https://url.spec.whatwg.org/#concept-url-serializer (exclude fragment = false)
  std::string_view href() const noexcept;
  // The getters of the URL class, https://url.spec.whatwg.org/#urlutils-members
  std::string_view protocol() const noexcept;  // "https:"
  std::string_view scheme() const noexcept;    // "https"
  std::string_view username() const noexcept;
  std::string_view password() const noexcept;
  std::string_view host() const noexcept;      // host and ":" port when a port is set
  std::string_view hostname() const noexcept;  // the host serialized, "" when null
  std::string_view port() const noexcept;      // "" when null
  std::string_view pathname() const noexcept;
  std::string_view search() const noexcept;    // "?..." or ""
  std::string_view hash() const noexcept;      // "#..." or ""
  std::optional<std::uint16_t> port_number() const noexcept;

  bool has_host() const noexcept;         // host is not null
  bool has_opaque_path() const noexcept;
  bool has_query() const noexcept;        // query is not null (may be empty)
  bool has_fragment() const noexcept;
  bool is_special() const noexcept;

  // https://url.spec.whatwg.org/#concept-url-origin, serialized
  // (https://html.spec.whatwg.org/#ascii-serialisation-of-an-origin): "null" when opaque.
  std::string origin() const;

  // The setters of the URL class that callers need. False, and the URL unchanged, when the
  // href would pass the size a URL can hold (see parse).
  bool set_search(std::string_view value);
  bool set_hash(std::string_view value);

  friend bool operator==(const Url& a, const Url& b) noexcept { return a.href() == b.href(); }

  // Implementation detail, public so the parser can fill it without friends.
  struct Offsets {
    std::uint32_t scheme_end = 0;      // index of the ':' after the scheme
    std::uint32_t username_end = 0;    // end of the username; a ':' there starts the password
    std::uint32_t host_start = 0;      // after the '@' of the credentials, if any
    std::uint32_t host_end = 0;
    std::uint32_t port_end = 0;        // == host_end when no port
    std::uint32_t pathname_start = 0;  // port_end, or port_end + 2 after the "/." of a host-less URL
    std::uint32_t search_start = 0;    // the '?'; == hash_start when no query
    std::uint32_t hash_start = 0;      // the '#'; == size when no fragment
    bool has_host = false;
    bool has_opaque_path = false;
    bool has_query = false;
    bool has_fragment = false;
    bool special = false;
    std::optional<std::uint16_t> port;
  };
  std::string buffer;
  Offsets offsets;
};

// https://url.spec.whatwg.org/#concept-basic-url-parser with no URL and no state override.
// The input is UTF-8; bytes that are not UTF-8 are percent-encoded where they stand (a host
// holding them fails). A URL holds at most 2^32 - 1 bytes: an input, or an href on the way,
// past that is the failure "too-long".
[[nodiscard]] telmi::expected<Url, ParseError> parse(std::string_view input, const Url* base = nullptr);
// Parses base first; a base that does not parse is a failure ("base-invalid: " + its error).
[[nodiscard]] telmi::expected<Url, ParseError> parse(std::string_view input, std::string_view base);

// https://url.spec.whatwg.org/#concept-host-parser result, serialized; used by URL Pattern.
[[nodiscard]] telmi::expected<std::string, ParseError> parse_host(std::string_view input, bool is_opaque);

// The percent-encode sets of https://url.spec.whatwg.org/#percent-encoded-bytes
enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo, Component, FormUrlencoded };
// https://url.spec.whatwg.org/#string-percent-encode-after-encoding (UTF-8)
void percent_encode_append(std::string& out, std::string_view input, EncodeSet set, bool space_as_plus = false);
std::string percent_decode(std::string_view input);

// https://url.spec.whatwg.org/#default-port
std::optional<std::uint16_t> default_port(std::string_view scheme) noexcept;
bool is_special_scheme(std::string_view scheme) noexcept;

}  // namespace weburl
