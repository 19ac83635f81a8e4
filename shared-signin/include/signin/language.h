#pragma once
#include <string_view>

namespace signin {
// True when the language tag names Persian: the part before the first '-', '.', '_' or '@',
// trimmed and ASCII-lower-cased, is fa, fas, per, pes or prs.
bool is_persian_language(std::string_view tag);
}  // namespace signin
