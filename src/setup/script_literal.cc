#include "setup/script_literal.h"

#include <unicode/uchar.h>

#include <cstdio>

#include "startup/unicode_text.h"

namespace telmi {
namespace {

// Printable as the debug notation of text understands it: everything but controls, format
// characters, surrogates, private use, unassigned code points and separators other than the
// plain space.
bool is_printable(char32_t c) {
  if (c == U' ') return true;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return false;
    default:
      return true;
  }
}

void append_code_point_escape(std::string& out, char32_t c) {
  char buffer[16];
  const int n = std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(c));
  out.append(buffer, static_cast<std::size_t>(n));
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string script_string_literal(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  std::size_t offset = 0;
  for_each_code_point(text, [&](char32_t c, std::string_view bytes) {
    offset += bytes.size();
    switch (c) {
      case U'\0':
        if (offset < text.size() && is_ascii_digit(text[offset])) {
          out += "\\u{0}";
        } else {
          out += "\\0";
        }
        return;
      case U'\t': out += "\\t"; return;
      case U'\r': out += "\\r"; return;
      case U'\n': out += "\\n"; return;
      case U'"': out += "\\\""; return;
      case U'\\': out += "\\\\"; return;
      default: break;
    }
    const bool extends_grapheme = u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND);
    if (extends_grapheme || !is_printable(c)) {
      append_code_point_escape(out, c);
    } else if (c == U'\uFFFD' && bytes != "\xEF\xBF\xBD") {
      out += "\xEF\xBF\xBD";  // an ill-formed sequence reads as the replacement character
    } else {
      out.append(bytes);
    }
  });
  out.push_back('"');
  return out;
}

}  // namespace telmi
