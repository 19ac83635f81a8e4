// Code-point classes of the URL Standard and the Infra Standard as compile-time tables.
// The parser works on UTF-8 bytes: every class it needs is ASCII, and a byte >= 0x80 is part of
// a non-ASCII code point, which every percent-encode set contains.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "weburl/url.h"

namespace weburl::detail {

using ByteSet = std::array<bool, 256>;

constexpr ByteSet make_set(std::string_view members, bool c0_and_non_ascii) {
  ByteSet set{};
  if (c0_and_non_ascii) {
    for (unsigned i = 0; i < 0x20; ++i) set[i] = true;
    for (unsigned i = 0x7F; i < 256; ++i) set[i] = true;
  }
  for (char c : members) set[static_cast<unsigned char>(c)] = true;
  return set;
}

// https://url.spec.whatwg.org/#percent-encoded-bytes
// NOTE: U+007F DELETE is not a C0 control but is greater than U+007E (~), so it is in every set.
inline constexpr ByteSet kC0ControlSet = make_set("", true);
inline constexpr ByteSet kFragmentSet = make_set(" \"<>`", true);
inline constexpr ByteSet kQuerySet = make_set(" \"#<>", true);
inline constexpr ByteSet kSpecialQuerySet = make_set(" \"#<>'", true);
inline constexpr ByteSet kPathSet = make_set(" \"#<>?^`{}", true);
inline constexpr ByteSet kUserinfoSet = make_set(" \"#<>?^`{}/:;=@[\\]|", true);
inline constexpr ByteSet kComponentSet = make_set(" \"#<>?^`{}/:;=@[\\]|$%&+,", true);
inline constexpr ByteSet kFormUrlencodedSet = make_set(" \"#<>?^`{}/:;=@[\\]|$%&+,!'()~", true);

// https://url.spec.whatwg.org/#forbidden-host-code-point
inline constexpr ByteSet kForbiddenHost = make_set(std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17), false);
// https://url.spec.whatwg.org/#forbidden-domain-code-point
inline constexpr ByteSet kForbiddenDomain = [] {
  ByteSet set = make_set(std::string_view("\0\t\n\r #/:<>?@[\\]^|%\x7f", 19), false);
  for (unsigned i = 0; i < 0x20; ++i) set[i] = true;
  return set;
}();

const ByteSet& encode_set_table(EncodeSet set) noexcept;

constexpr bool is_ascii_alpha(int c) noexcept { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
constexpr bool is_ascii_digit(int c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alphanumeric(int c) noexcept { return is_ascii_alpha(c) || is_ascii_digit(c); }
constexpr bool is_ascii_hex_digit(int c) noexcept {
  return is_ascii_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}
constexpr int hex_value(int c) noexcept { return is_ascii_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
constexpr char ascii_lower(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c;
}
constexpr bool is_c0_control_or_space(unsigned char c) noexcept { return c <= 0x20; }
constexpr bool is_ascii_tab_or_newline(char c) noexcept { return c == '\t' || c == '\n' || c == '\r'; }

inline constexpr char kUpperHex[] = "0123456789ABCDEF";

// Appends byte b to out, percent-encoded when it is in set.
inline void append_encoded(std::string& out, unsigned char b, const ByteSet& set) {
  if (set[b]) {
    const char encoded[3] = {'%', kUpperHex[b >> 4], kUpperHex[b & 0xF]};
    out.append(encoded, 3);
  } else {
    out.push_back(static_cast<char>(b));
  }
}

inline void append_encoded(std::string& out, std::string_view input, const ByteSet& set) {
  for (char c : input) append_encoded(out, static_cast<unsigned char>(c), set);
}

// https://url.spec.whatwg.org/#windows-drive-letter
constexpr bool is_windows_drive_letter(std::string_view s) noexcept {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
// https://url.spec.whatwg.org/#normalized-windows-drive-letter
constexpr bool is_normalized_windows_drive_letter(std::string_view s) noexcept {
  return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}
// https://url.spec.whatwg.org/#start-with-a-windows-drive-letter
constexpr bool starts_with_windows_drive_letter(std::string_view s) noexcept {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char third = s[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

}  // namespace weburl::detail
