// The one way a value reaches an init script: as a double-quoted JavaScript string literal.
#pragma once

#include <string>
#include <string_view>

namespace telmi {

// Backslash before '"' and '\\'; \t, \r, \n for tab, carriage return and line feed; NUL as \0,
// or as \u{0} before an ASCII digit, which would otherwise read back as a legacy octal escape
// (and is a syntax error in strict code); characters that extend a grapheme and every other
// non-printable character as \u{hex} in lower case. Single quotes and printable characters of
// any script stay as they are.
std::string script_string_literal(std::string_view text);

}  // namespace telmi
