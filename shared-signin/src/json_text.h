// What every text from outside (a stored record, a platform reply) must pass before it reaches
// the JSON library.
#pragma once

#include <string_view>

namespace signin::detail {

// nlohmann's parser takes a NUL byte after a value as the end of its input and ignores what
// follows it. A raw NUL is never part of a JSON text (not between tokens, not inside a
// string), so a text holding one is not JSON at all.
inline bool holds_nul(std::string_view text) noexcept { return text.find('\0') != std::string_view::npos; }

}  // namespace signin::detail
