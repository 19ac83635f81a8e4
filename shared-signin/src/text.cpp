/*
 * Strict UTF-8 checking and Unicode-aware trimming over borrowed bytes, without allocating. Both
 * public functions rest on decode_at, which accepts one well-formed sequence or nothing;
 * validation walks forward with it, while trimming also uses it to step backwards from the end.
 */
#include "signin/text.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace signin {
namespace {

struct Decoded {
  char32_t code_point;
  std::size_t length;
};

// Decodes the well-formed sequence that starts at `at`, or nothing when it is not one.
std::optional<Decoded> decode_at(std::string_view s, std::size_t at) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return Decoded{lead, 1};
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t min = 0;
  // C0 and C1 are left out because they could only start overlong forms of values below 0x80.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1Fu, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0Fu, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07u, min = 0x10000;
  } else {
    return std::nullopt;
  }
  // Needs `at` below s.size(), which the callers ensure; the subtraction then cannot wrap, and the
  // loop below stays inside the text.
  if (s.size() - at < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const std::uint8_t b = byte(at + i);
    if ((b & 0xC0u) != 0x80u) return std::nullopt;
    cp = (cp << 6) | (b & 0x3Fu);
  }
  // E2 82 AC gives 0x02, 0x82, then 0x20AC and passes. E0 80 80 gives 0, below its minimum 0x800,
  // and is refused as overlong; ED A0 80 gives the surrogate 0xD800.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return Decoded{cp, length};
}

bool is_white_space(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Length of the well-formed sequence that ends exactly at `end`, or 0.
std::size_t sequence_ending_at(std::string_view s, std::size_t end, char32_t& cp) noexcept {
  for (std::size_t length = 1; length <= 4 && length <= end; ++length) {
    const auto decoded = decode_at(s, end - length);
    // The lengths must agree: for "A" followed by a stray 0x80, the try at length 2 decodes "A"
    // with length 1, which does not end at `end`.
    if (decoded && decoded->length == length) {
      cp = decoded->code_point;
      return length;
    }
  }
  return 0;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) noexcept {
  for (std::size_t at = 0; at < bytes.size();) {
    const auto decoded = decode_at(bytes, at);
    if (!decoded) return false;
    at += decoded->length;
  }
  return true;
}

std::string_view trim_unicode_white_space(std::string_view text) noexcept {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto decoded = decode_at(text, begin);
    // Malformed bytes stop the trimming and stay in the result.
    if (!decoded || !is_white_space(decoded->code_point)) break;
    begin += decoded->length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    char32_t cp = 0;
    const std::size_t length = sequence_ending_at(text, end, cp);
    // The length is tested first because cp is set only when a sequence was found.
    if (length == 0 || end - length < begin || !is_white_space(cp)) break;
    end -= length;
  }
  return text.substr(begin, end - begin);
}

}  // namespace signin
