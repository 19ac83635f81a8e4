#include <string>

#include "bounds.h"
#include "code_points.h"
#include "host.h"
#include "weburl/url.h"

namespace weburl {
namespace {

std::string_view slice(const std::string& buffer, std::uint32_t begin, std::uint32_t end) noexcept {
  return std::string_view(buffer).substr(begin, end - begin);
}

// The size of value as a setter writes it: percent-encoded with set, ASCII tabs and newlines
// left out.
std::size_t encoded_size(std::string_view value, const detail::ByteSet& set) noexcept {
  std::size_t size = 0;
  for (char c : value) {
    if (!detail::is_ascii_tab_or_newline(c)) size += set[static_cast<unsigned char>(c)] ? 3u : 1u;
  }
  return size;
}

}  // namespace

std::string_view Url::href() const noexcept { return buffer; }

// https://url.spec.whatwg.org/#dom-url-protocol
std::string_view Url::protocol() const noexcept { return slice(buffer, 0, offsets.scheme_end + 1); }

std::string_view Url::scheme() const noexcept { return slice(buffer, 0, offsets.scheme_end); }

// https://url.spec.whatwg.org/#dom-url-username
std::string_view Url::username() const noexcept {
  if (!offsets.has_host) return {};
  return slice(buffer, offsets.scheme_end + 3, offsets.username_end);
}

// https://url.spec.whatwg.org/#dom-url-password
std::string_view Url::password() const noexcept {
  if (!offsets.has_host || offsets.username_end + 1 >= offsets.host_start || buffer[offsets.username_end] != ':') return {};
  return slice(buffer, offsets.username_end + 1, offsets.host_start - 1);
}

// https://url.spec.whatwg.org/#dom-url-host
std::string_view Url::host() const noexcept { return slice(buffer, offsets.host_start, offsets.port_end); }

// https://url.spec.whatwg.org/#dom-url-hostname
std::string_view Url::hostname() const noexcept { return slice(buffer, offsets.host_start, offsets.host_end); }

// https://url.spec.whatwg.org/#dom-url-port
std::string_view Url::port() const noexcept {
  if (offsets.port_end == offsets.host_end) return {};
  return slice(buffer, offsets.host_end + 1, offsets.port_end);
}

// https://url.spec.whatwg.org/#dom-url-pathname
std::string_view Url::pathname() const noexcept { return slice(buffer, offsets.pathname_start, offsets.search_start); }

// https://url.spec.whatwg.org/#dom-url-search : "" when the query is null or empty.
std::string_view Url::search() const noexcept {
  if (offsets.hash_start - offsets.search_start <= 1) return {};
  return slice(buffer, offsets.search_start, offsets.hash_start);
}

// https://url.spec.whatwg.org/#dom-url-hash : "" when the fragment is null or empty.
std::string_view Url::hash() const noexcept {
  if (buffer.size() - offsets.hash_start <= 1) return {};
  return std::string_view(buffer).substr(offsets.hash_start);
}

std::optional<std::uint16_t> Url::port_number() const noexcept { return offsets.port; }
bool Url::has_host() const noexcept { return offsets.has_host; }
bool Url::has_opaque_path() const noexcept { return offsets.has_opaque_path; }
bool Url::has_query() const noexcept { return offsets.has_query; }
bool Url::has_fragment() const noexcept { return offsets.has_fragment; }
bool Url::is_special() const noexcept { return offsets.special; }

// https://url.spec.whatwg.org/#concept-url-origin, serialized as
// https://html.spec.whatwg.org/multipage/browsers.html#ascii-serialisation-of-an-origin
std::string Url::origin() const {
  const std::string_view s = scheme();
  // "blob": the origin of the URL its path holds, when that is an http(s) or file URL.
  if (s == "blob") {
    const auto path_url = parse(pathname(), nullptr);
    if (path_url && (path_url->scheme() == "http" || path_url->scheme() == "https" || path_url->scheme() == "file")) {
      return path_url->origin();
    }
    return "null";
  }
  // "ftp", "http", "https", "ws", "wss": the tuple origin (scheme, host, port).
  if (s == "ftp" || s == "http" || s == "https" || s == "ws" || s == "wss") {
    std::string result;
    result.reserve(s.size() + 3 + host().size());
    result.append(s).append("://").append(host());
    return result;
  }
  // "file" and every other scheme: a new opaque origin.
  return "null";
}

// https://url.spec.whatwg.org/#dom-url-search setter
bool Url::set_search(std::string_view value) {
  const std::string_view input = !value.empty() && value.front() == '?' ? value.substr(1) : value;
  const detail::ByteSet& set = offsets.special ? detail::kSpecialQuerySet : detail::kQuerySet;
  const std::size_t query_size = value.empty() ? 0 : 1 + encoded_size(input, set);
  if (offsets.search_start + query_size + (buffer.size() - offsets.hash_start) > detail::kMaxUrlBytes) return false;
  const std::string tail = buffer.substr(offsets.hash_start);
  buffer.resize(offsets.search_start);
  // 1-2. If the given value is the empty string, set url's query to null and potentially strip
  //      trailing spaces from an opaque path.
  if (value.empty()) {
    offsets.has_query = false;
    if (offsets.has_opaque_path && !offsets.has_fragment) {
      while (!buffer.empty() && buffer.back() == ' ' && buffer.size() > offsets.pathname_start) buffer.pop_back();
    }
  } else {
    // 3-5. Let input be the value with a single leading "?" removed (above); set url's query
    //      to the empty string; basic URL parse input with url and query state as state override.
    offsets.has_query = true;
    buffer.push_back('?');
    for (char c : input) {
      if (!detail::is_ascii_tab_or_newline(c)) detail::append_encoded(buffer, static_cast<unsigned char>(c), set);
    }
  }
  if (offsets.search_start > buffer.size()) offsets.search_start = static_cast<std::uint32_t>(buffer.size());
  offsets.hash_start = static_cast<std::uint32_t>(buffer.size());
  buffer += tail;
  return true;
}

// https://url.spec.whatwg.org/#dom-url-hash setter
bool Url::set_hash(std::string_view value) {
  const std::string_view input = !value.empty() && value.front() == '#' ? value.substr(1) : value;
  const std::size_t fragment_size = value.empty() ? 0 : 1 + encoded_size(input, detail::kFragmentSet);
  if (offsets.hash_start + fragment_size > detail::kMaxUrlBytes) return false;
  buffer.resize(offsets.hash_start);
  // 1-2. If the given value is the empty string, set url's fragment to null and potentially
  //      strip trailing spaces from an opaque path.
  if (value.empty()) {
    offsets.has_fragment = false;
    if (offsets.has_opaque_path && !offsets.has_query) {
      while (buffer.size() > offsets.pathname_start && buffer.back() == ' ') buffer.pop_back();
      offsets.search_start = offsets.hash_start = static_cast<std::uint32_t>(buffer.size());
    }
    return true;
  }
  // 3-5. Let input be the value with a single leading "#" removed (above); set url's fragment
  //      to the empty string; basic URL parse input with url and fragment state as state override.
  offsets.has_fragment = true;
  buffer.push_back('#');
  for (char c : input) {
    if (!detail::is_ascii_tab_or_newline(c)) detail::append_encoded(buffer, static_cast<unsigned char>(c), detail::kFragmentSet);
  }
  return true;
}

// https://url.spec.whatwg.org/#default-port
std::optional<std::uint16_t> default_port(std::string_view scheme) noexcept {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// https://url.spec.whatwg.org/#special-scheme
bool is_special_scheme(std::string_view scheme) noexcept {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

telmi::expected<std::string, ParseError> parse_host(std::string_view input, bool is_opaque) {
  std::string out;
  // A host longer than a URL can hold is refused before it is decoded or handed to ICU.
  if (input.size() > detail::kMaxUrlBytes) return telmi::unexpected(ParseError{detail::kTooLong});
  if (!is_opaque && input.empty()) return telmi::unexpected(ParseError{"host-missing"});
  if (const char* error = detail::append_parsed_host(out, input, is_opaque)) return telmi::unexpected(ParseError{error});
  return out;
}

}  // namespace weburl
