/*
 * Builds the address that hands a session over to the platform, and supplies its parts:
 * percent-encoding for query values and the extraction of a path, with query and fragment, from a
 * full address.
 */
#include "signin/url.h"

#include "signin/text.h"
#include "telmi/build_settings.h"

namespace signin {

std::string percent_encode_unreserved(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += c;
    } else {
      // Without the cast, a byte from 0x80 up could be negative where char is signed and index
      // outside kHex. Byte 0xC3 becomes "%C3".
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

std::string path_of(std::string_view address) {
  std::string_view rest = trim_unicode_white_space(address);
  // The first "://" anywhere counts, so a scheme-less text whose query holds an address
  // yields that address's path; this is how the other apps read it too.
  if (const std::size_t scheme_end = rest.find("://"); scheme_end != std::string_view::npos) {
    rest.remove_prefix(scheme_end + 3);
  }
  const std::size_t start = rest.find_first_of("/?#");
  if (start == std::string_view::npos) return "/";
  std::string path;
  if (rest[start] != '/') path = "/";
  path += rest.substr(start);
  std::size_t extra = 0;
  while (path.size() - extra >= 2 && path[extra] == '/' && path[extra + 1] == '/') ++extra;
  path.erase(0, extra);
  return path;
}

std::string session_handoff_url(std::string_view ticket, std::string_view next_path) {
  std::string url(telmi::settings::kPlatformOrigin);
  url += "/api/sso/session?ticket=";
  url += percent_encode_unreserved(ticket);
  url += "&next=";
  // Encoded whole, so its own separators cannot end the value: "/a?b=1&c=2" becomes
  // "%2Fa%3Fb%3D1%26c%3D2".
  url += percent_encode_unreserved(next_path);
  return url;
}

}  // namespace signin
