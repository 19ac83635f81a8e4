/*
 * Hands UTF-8 text to ICU: lower-casing goes through a UTF-16 copy and back, while decoding reads
 * the bytes where they are.
 */
#include "startup/unicode_text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace telmi {

namespace detail {
char32_t next_code_point(std::string_view text, std::size_t& i) noexcept {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  auto offset = static_cast<std::int32_t>(i);
  const auto length = static_cast<std::int32_t>(text.size());
  UChar32 c = 0;
  // Moves offset on by at least one byte even for ill-formed input, where c turns negative, so
  // for_each_code_point always reaches its end.
  U8_NEXT(bytes, offset, length, c);
  i = static_cast<std::size_t>(offset);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}
}  // namespace detail

std::string to_lower_full(std::string_view text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  // The root locale keeps "I" becoming "i"; Turkish rules would give a dotless letter.
  unicode.toLower(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

}  // namespace telmi
