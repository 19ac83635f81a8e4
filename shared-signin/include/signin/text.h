// Byte-level text rules: strict UTF-8 validation and the Unicode White_Space trim. The
// library reads the marker, the language tag and addresses with them, and the application its
// environment, its command line and the page's sign-in values; no dependency beyond the
// standard library, so any part of the program can link them.
#pragma once

#include <string_view>

namespace signin {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF). NUL is a valid character here, as it is in UTF-8.
bool is_valid_utf8(std::string_view bytes) noexcept;

// Removes Unicode White_Space characters from both ends. Bytes that are not part of a
// well-formed sequence are never white space, so invalid input is trimmed only up to them.
std::string_view trim_unicode_white_space(std::string_view text) noexcept;

}  // namespace signin
