// The regular expressions of URL patterns are ECMAScript's, with the "v" flag; PCRE2 runs them.
#pragma once

#include <string>
#include <string_view>

#include "telmi/expected.h"
#include "weburl/urlpattern.h"

namespace weburl::pattern {

// Checks a regexp group of a pattern against the ECMAScript syntax in "v" mode and rewrites it
// in PCRE2's: class set operations ("--", "&&", nested classes) become lookarounds, escapes
// that the two read differently become \x{...}. A text that ECMAScript rejects is an error,
// even where PCRE2 would accept it ("(?R)", "\H").
telmi::expected<std::string, PatternError> ecmascript_to_pcre2(std::string_view regexp);

}  // namespace weburl::pattern
