// Pattern strings of the URL Pattern Standard: tokens, parts, and what they compile to.
// https://urlpattern.spec.whatwg.org/#pattern-strings
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "telmi/expected.h"
#include "weburl/urlpattern.h"

namespace weburl::pattern {

// https://urlpattern.spec.whatwg.org/#token-type
enum class TokenType { Open, Close, Regexp, Name, Char, EscapedChar, OtherModifier, Asterisk, End, InvalidChar };

// https://urlpattern.spec.whatwg.org/#token ; index is a byte offset into the UTF-8 input.
struct Token {
  TokenType type = TokenType::InvalidChar;
  std::size_t index = 0;
  std::string_view value;
};

enum class TokenizePolicy { Strict, Lenient };

// https://urlpattern.spec.whatwg.org/#tokenize ; a strict tokenizing error is a PatternError.
telmi::expected<std::vector<Token>, PatternError> tokenize(std::string_view input, TokenizePolicy policy);

// https://urlpattern.spec.whatwg.org/#part-type
enum class PartType { FixedText, Regexp, SegmentWildcard, FullWildcard };
// https://urlpattern.spec.whatwg.org/#part-modifier
enum class Modifier { None, Optional, ZeroOrMore, OneOrMore };

// https://urlpattern.spec.whatwg.org/#part
struct Part {
  PartType type = PartType::FixedText;
  std::string value;
  Modifier modifier = Modifier::None;
  std::string name;
  std::string prefix;
  std::string suffix;
};

// https://urlpattern.spec.whatwg.org/#options
struct Options {
  std::string_view delimiter;  // "" or one ASCII code point
  std::string_view prefix;     // "" or one ASCII code point
  bool ignore_case = false;
};

// https://urlpattern.spec.whatwg.org/#encoding-callback ; nullopt for a thrown TypeError.
using EncodingCallback = std::optional<std::string> (*)(std::string_view);

// https://urlpattern.spec.whatwg.org/#parse-a-pattern-string
telmi::expected<std::vector<Part>, PatternError> parse_pattern_string(std::string_view input, const Options& options,
                                                                     EncodingCallback encoding_callback);

struct RegexAndNames {
  std::string regular_expression;
  std::vector<std::string> names;
};
// https://urlpattern.spec.whatwg.org/#generate-a-regular-expression-and-name-list
RegexAndNames generate_regular_expression_and_name_list(const std::vector<Part>& parts, const Options& options);
// https://urlpattern.spec.whatwg.org/#generate-a-pattern-string
std::string generate_pattern_string(const std::vector<Part>& parts, const Options& options);
// https://urlpattern.spec.whatwg.org/#escape-a-pattern-string
std::string escape_pattern_string(std::string_view input);
// https://urlpattern.spec.whatwg.org/#escape-a-regexp-string
std::string escape_regexp_string(std::string_view input);

// https://urlpattern.spec.whatwg.org/#is-a-valid-name-code-point
bool is_valid_name_code_point(char32_t code_point, bool first);
// The code point at byte offset index of UTF-8 text, and its length in bytes (U+FFFD, 1 for a
// byte that does not begin a valid sequence).
std::pair<char32_t, std::size_t> code_point_at(std::string_view text, std::size_t index);

}  // namespace weburl::pattern
