#include <string>

#include "pattern_string.h"

namespace weburl::pattern {
namespace {

// https://urlpattern.spec.whatwg.org/#full-wildcard-regexp-value
constexpr std::string_view kFullWildcardRegexpValue = ".*";

// https://urlpattern.spec.whatwg.org/#generate-a-segment-wildcard-regexp
std::string generate_segment_wildcard_regexp(const Options& options) {
  // 1-4. "[^" + the escaped delimiter code point + "]+?".
  return "[^" + escape_regexp_string(options.delimiter) + "]+?";
}

// https://urlpattern.spec.whatwg.org/#convert-a-modifier-to-a-string
std::string_view modifier_to_string(Modifier modifier) {
  switch (modifier) {
    case Modifier::ZeroOrMore: return "*";
    case Modifier::Optional: return "?";
    case Modifier::OneOrMore: return "+";
    case Modifier::None: break;
  }
  return "";
}

// https://urlpattern.spec.whatwg.org/#pattern-parser
class PatternParser {
 public:
  PatternParser(EncodingCallback encoding_callback, std::string segment_wildcard_regexp)
      : encoding_callback_(encoding_callback), segment_wildcard_regexp_(std::move(segment_wildcard_regexp)) {}

  telmi::expected<std::vector<Part>, PatternError> run(std::string_view input, const Options& options);

 private:
  // https://urlpattern.spec.whatwg.org/#try-to-consume-a-token
  const Token* try_consume(TokenType type) {
    const Token& next = tokens_[index_];
    if (next.type != type) return nullptr;
    ++index_;
    return &next;
  }
  // https://urlpattern.spec.whatwg.org/#try-to-consume-a-modifier-token
  const Token* try_consume_modifier() {
    if (const Token* token = try_consume(TokenType::OtherModifier)) return token;
    return try_consume(TokenType::Asterisk);
  }
  // https://urlpattern.spec.whatwg.org/#try-to-consume-a-regexp-or-wildcard-token
  const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
    const Token* token = try_consume(TokenType::Regexp);
    if (name_token == nullptr && token == nullptr) token = try_consume(TokenType::Asterisk);
    return token;
  }
  // https://urlpattern.spec.whatwg.org/#consume-text
  std::string consume_text() {
    std::string result;
    while (true) {
      const Token* token = try_consume(TokenType::Char);
      if (token == nullptr) token = try_consume(TokenType::EscapedChar);
      if (token == nullptr) break;
      result += token->value;
    }
    return result;
  }
  bool encode(std::string_view value, std::string& out) {
    auto encoded = encoding_callback_(value);
    if (!encoded) return false;
    out = std::move(*encoded);
    return true;
  }
  bool maybe_add_part_from_pending_fixed_value();
  telmi::expected<void, PatternError> add_part(const std::string& prefix, const Token* name_token,
                                               const Token* regexp_or_wildcard_token, const std::string& suffix,
                                               const Token* modifier_token);
  // https://urlpattern.spec.whatwg.org/#is-a-duplicate-name
  bool is_duplicate_name(std::string_view name) const {
    for (const Part& part : parts_) {
      if (part.name == name) return true;
    }
    return false;
  }

  std::vector<Token> tokens_;
  EncodingCallback encoding_callback_;
  std::string segment_wildcard_regexp_;
  std::vector<Part> parts_;
  std::string pending_fixed_value_;
  std::size_t index_ = 0;
  int next_numeric_name_ = 0;
};

// https://urlpattern.spec.whatwg.org/#maybe-add-a-part-from-the-pending-fixed-value
bool PatternParser::maybe_add_part_from_pending_fixed_value() {
  // 1. If parser's pending fixed value is the empty string, then return.
  if (pending_fixed_value_.empty()) return true;
  // 2. Let encoded value be the result of running parser's encoding callback given the pending fixed value.
  Part part;
  if (!encode(pending_fixed_value_, part.value)) return false;
  // 3. Set parser's pending fixed value to the empty string.
  pending_fixed_value_.clear();
  // 4-5. Append a "fixed-text" part with modifier "none".
  parts_.push_back(std::move(part));
  return true;
}

// https://urlpattern.spec.whatwg.org/#add-a-part
telmi::expected<void, PatternError> PatternParser::add_part(const std::string& prefix, const Token* name_token,
                                                            const Token* regexp_or_wildcard_token,
                                                            const std::string& suffix, const Token* modifier_token) {
  const auto failure = [](const char* what) { return telmi::unexpected(PatternError{what}); };
  // 1-2. Let modifier be the modifier token's meaning, "none" without one.
  Modifier modifier = Modifier::None;
  if (modifier_token != nullptr) {
    if (modifier_token->value == "?") modifier = Modifier::Optional;
    else if (modifier_token->value == "*") modifier = Modifier::ZeroOrMore;
    else if (modifier_token->value == "+") modifier = Modifier::OneOrMore;
  }
  // 3. If name token is null and regexp or wildcard token is null and modifier is "none": a
  //    "{foo}" grouping joins the pending fixed value.
  if (name_token == nullptr && regexp_or_wildcard_token == nullptr && modifier == Modifier::None) {
    pending_fixed_value_ += prefix;
    return {};
  }
  // 4. Run maybe add a part from the pending fixed value given parser.
  if (!maybe_add_part_from_pending_fixed_value()) return failure("a fixed text does not canonicalize");
  // 5. If name token is null and regexp or wildcard token is null: a "{foo}?" grouping.
  if (name_token == nullptr && regexp_or_wildcard_token == nullptr) {
    // 5.2. If prefix is the empty string, then return.
    if (prefix.empty()) return {};
    // 5.3-5.5. Append a "fixed-text" part of the encoded prefix with the modifier.
    Part part;
    if (!encode(prefix, part.value)) return failure("a fixed text does not canonicalize");
    part.modifier = modifier;
    parts_.push_back(std::move(part));
    return {};
  }
  // 6-7. Let regexp value be the segment wildcard, the full wildcard, or the token's regexp.
  std::string regexp_value;
  if (regexp_or_wildcard_token == nullptr) {
    regexp_value = segment_wildcard_regexp_;
  } else if (regexp_or_wildcard_token->type == TokenType::Asterisk) {
    regexp_value = kFullWildcardRegexpValue;
  } else {
    regexp_value = regexp_or_wildcard_token->value;
  }
  // 8-10. Let type be "regexp", or a wildcard type when the regexp value is that of a wildcard.
  PartType type = PartType::Regexp;
  if (regexp_value == segment_wildcard_regexp_) {
    type = PartType::SegmentWildcard;
    regexp_value.clear();
  } else if (regexp_value == kFullWildcardRegexpValue) {
    type = PartType::FullWildcard;
    regexp_value.clear();
  }
  // 11-13. Let name be the name token's value, or the next numeric name.
  std::string name;
  if (name_token != nullptr) {
    name = name_token->value;
  } else if (regexp_or_wildcard_token != nullptr) {
    name = std::to_string(next_numeric_name_++);
  }
  // 14. If the result of running is a duplicate name given parser and name is true, then throw a TypeError.
  if (is_duplicate_name(name)) return failure("a group name is used twice");
  // 15-18. Append the part with the encoded prefix and suffix.
  Part part;
  if (!encode(prefix, part.prefix) || !encode(suffix, part.suffix)) return failure("a fixed text does not canonicalize");
  part.type = type;
  part.value = std::move(regexp_value);
  part.modifier = modifier;
  part.name = std::move(name);
  parts_.push_back(std::move(part));
  return {};
}

// https://urlpattern.spec.whatwg.org/#parse-a-pattern-string
telmi::expected<std::vector<Part>, PatternError> PatternParser::run(std::string_view input, const Options& options) {
  const auto failure = [](const char* what) { return telmi::unexpected(PatternError{what}); };
  // 2. Set parser's token list to the result of running tokenize given input and "strict".
  auto tokens = tokenize(input, TokenizePolicy::Strict);
  if (!tokens) return telmi::unexpected(std::move(tokens.error()));
  tokens_ = std::move(*tokens);
  // 3. While parser's index is less than parser's token list's size:
  while (index_ < tokens_.size()) {
    // 3.1-3.3. Try to consume a char, a name, and a regexp or wildcard token.
    const Token* char_token = try_consume(TokenType::Char);
    const Token* name_token = try_consume(TokenType::Name);
    const Token* regexp_or_wildcard_token = try_consume_regexp_or_wildcard(name_token);
    // 3.4. If name token is not null or regexp or wildcard token is not null:
    if (name_token != nullptr || regexp_or_wildcard_token != nullptr) {
      // 3.4.1-3.4.2. Let prefix be the char token's value, if any.
      std::string prefix;
      if (char_token != nullptr) prefix = char_token->value;
      // 3.4.3. If prefix is not the empty string and not options's prefix code point: it joins
      //        the pending fixed value.
      if (!prefix.empty() && prefix != options.prefix) {
        pending_fixed_value_ += prefix;
        prefix.clear();
      }
      // 3.4.4. Run maybe add a part from the pending fixed value given parser.
      if (!maybe_add_part_from_pending_fixed_value()) return failure("a fixed text does not canonicalize");
      // 3.4.5-3.4.6. Try to consume a modifier token; add a part.
      const Token* modifier_token = try_consume_modifier();
      if (auto added = add_part(prefix, name_token, regexp_or_wildcard_token, "", modifier_token); !added) {
        return telmi::unexpected(std::move(added.error()));
      }
      continue;
    }
    // 3.5-3.7. Let fixed token be the char token, or an escaped-char token; buffer it.
    const Token* fixed_token = char_token;
    if (fixed_token == nullptr) fixed_token = try_consume(TokenType::EscapedChar);
    if (fixed_token != nullptr) {
      pending_fixed_value_ += fixed_token->value;
      continue;
    }
    // 3.8. Let open token be the result of running try to consume a token given parser and "open".
    // 3.9. If open token is not null:
    if (try_consume(TokenType::Open) != nullptr) {
      // 3.9.1-3.9.6. prefix, name, regexp or wildcard, suffix, "close", modifier; add a part.
      const std::string prefix = consume_text();
      name_token = try_consume(TokenType::Name);
      regexp_or_wildcard_token = try_consume_regexp_or_wildcard(name_token);
      const std::string suffix = consume_text();
      if (try_consume(TokenType::Close) == nullptr) return failure("a group is not closed");
      const Token* modifier_token = try_consume_modifier();
      if (auto added = add_part(prefix, name_token, regexp_or_wildcard_token, suffix, modifier_token); !added) {
        return telmi::unexpected(std::move(added.error()));
      }
      continue;
    }
    // 3.10. Run maybe add a part from the pending fixed value given parser.
    if (!maybe_add_part_from_pending_fixed_value()) return failure("a fixed text does not canonicalize");
    // 3.11. Run consume a required token given parser and "end".
    if (try_consume(TokenType::End) == nullptr) return failure("a pattern holds an unexpected character");
  }
  // 4. Return parser's part list.
  return std::move(parts_);
}

}  // namespace

telmi::expected<std::vector<Part>, PatternError> parse_pattern_string(std::string_view input, const Options& options,
                                                                     EncodingCallback encoding_callback) {
  // 1. Let parser be a new pattern parser with the encoding callback and the segment wildcard regexp.
  return PatternParser(encoding_callback, generate_segment_wildcard_regexp(options)).run(input, options);
}

// https://urlpattern.spec.whatwg.org/#generate-a-regular-expression-and-name-list
RegexAndNames generate_regular_expression_and_name_list(const std::vector<Part>& parts, const Options& options) {
  // 1. Let result be "^". 2. Let name list be a new list.
  RegexAndNames out;
  std::string& result = out.regular_expression;
  result = "^";
  // 3. For each part of part list:
  for (const Part& part : parts) {
    // 3.1. If part's type is "fixed-text":
    if (part.type == PartType::FixedText) {
      if (part.modifier == Modifier::None) {
        result += escape_regexp_string(part.value);
      } else {
        result.append("(?:").append(escape_regexp_string(part.value)).append(")").append(modifier_to_string(part.modifier));
      }
      continue;
    }
    // 3.3. Append part's name to name list.
    out.names.push_back(part.name);
    // 3.4-3.6. Let regexp value be part's value, or the wildcard regexp of its type.
    std::string regexp_value = part.value;
    if (part.type == PartType::SegmentWildcard) {
      regexp_value = generate_segment_wildcard_regexp(options);
    } else if (part.type == PartType::FullWildcard) {
      regexp_value = kFullWildcardRegexpValue;
    }
    // 3.7. If part's prefix is the empty string and part's suffix is the empty string:
    if (part.prefix.empty() && part.suffix.empty()) {
      if (part.modifier == Modifier::None || part.modifier == Modifier::Optional) {
        result.append("(").append(regexp_value).append(")").append(modifier_to_string(part.modifier));
      } else {
        result.append("((?:").append(regexp_value).append(")").append(modifier_to_string(part.modifier)).append(")");
      }
      continue;
    }
    // 3.8. If part's modifier is "none" or "optional": (?:prefix(value)suffix)modifier
    if (part.modifier == Modifier::None || part.modifier == Modifier::Optional) {
      result.append("(?:")
          .append(escape_regexp_string(part.prefix))
          .append("(")
          .append(regexp_value)
          .append(")")
          .append(escape_regexp_string(part.suffix))
          .append(")")
          .append(modifier_to_string(part.modifier));
      continue;
    }
    // 3.9-3.22. A repeated part with a prefix or suffix:
    //           (?:prefix((?:value)(?:suffixprefix(?:value))*)suffix)?
    result.append("(?:")
        .append(escape_regexp_string(part.prefix))
        .append("((?:")
        .append(regexp_value)
        .append(")(?:")
        .append(escape_regexp_string(part.suffix))
        .append(escape_regexp_string(part.prefix))
        .append("(?:")
        .append(regexp_value)
        .append("))*)")
        .append(escape_regexp_string(part.suffix))
        .append(")");
    if (part.modifier == Modifier::ZeroOrMore) result += "?";
  }
  // 4. Append "$" to the end of result. 5. Return (result, name list).
  result += "$";
  return out;
}

// https://urlpattern.spec.whatwg.org/#escape-a-regexp-string
std::string escape_regexp_string(std::string_view input) {
  std::string result;
  result.reserve(input.size());
  for (char c : input) {
    switch (c) {
      case '.': case '+': case '*': case '?': case '^': case '$': case '{': case '}': case '(': case ')':
      case '[': case ']': case '|': case '/': case '\\':
        result.push_back('\\');
        break;
      default: break;
    }
    result.push_back(c);
  }
  return result;
}

// https://urlpattern.spec.whatwg.org/#escape-a-pattern-string
std::string escape_pattern_string(std::string_view input) {
  std::string result;
  result.reserve(input.size());
  for (char c : input) {
    switch (c) {
      case '+': case '*': case '?': case ':': case '{': case '}': case '(': case ')': case '\\':
        result.push_back('\\');
        break;
      default: break;
    }
    result.push_back(c);
  }
  return result;
}

// https://urlpattern.spec.whatwg.org/#generate-a-pattern-string
std::string generate_pattern_string(const std::vector<Part>& parts, const Options& options) {
  const auto is_digit = [](const std::string& s) { return !s.empty() && s[0] >= '0' && s[0] <= '9'; };
  const auto starts_with_name_code_point = [](const std::string& s) {
    return !s.empty() && is_valid_name_code_point(code_point_at(s, 0).first, false);
  };
  // 1. Let result be the empty string.
  std::string result;
  // 3. For each index of index list:
  for (std::size_t index = 0; index < parts.size(); ++index) {
    // 3.1-3.3. Let part, previous part and next part be as given.
    const Part& part = parts[index];
    const Part* previous_part = index > 0 ? &parts[index - 1] : nullptr;
    const Part* next_part = index + 1 < parts.size() ? &parts[index + 1] : nullptr;
    // 3.4. If part's type is "fixed-text":
    if (part.type == PartType::FixedText) {
      if (part.modifier == Modifier::None) {
        result += escape_pattern_string(part.value);
        continue;
      }
      result.append("{").append(escape_pattern_string(part.value)).append("}").append(modifier_to_string(part.modifier));
      continue;
    }
    // 3.5. Let custom name be true if part's name[0] is not an ASCII digit.
    const bool custom_name = !is_digit(part.name);
    // 3.6. Let needs grouping be true if the suffix is not empty, or the prefix is neither empty
    //      nor options's prefix code point.
    bool needs_grouping = !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
    // 3.7. A custom-named segment wildcard followed by a bare part needs grouping when that part
    //      could be read as part of the name.
    if (!needs_grouping && custom_name && part.type == PartType::SegmentWildcard && part.modifier == Modifier::None &&
        next_part != nullptr && next_part->prefix.empty() && next_part->suffix.empty()) {
      if (next_part->type == PartType::FixedText) {
        needs_grouping = starts_with_name_code_point(next_part->value);
      } else {
        needs_grouping = is_digit(next_part->name);
      }
    }
    // 3.8. A part without prefix after fixed text ending in the prefix code point needs grouping.
    if (!needs_grouping && part.prefix.empty() && previous_part != nullptr &&
        previous_part->type == PartType::FixedText && !previous_part->value.empty() &&
        !options.prefix.empty() && previous_part->value.back() == options.prefix.front()) {
      needs_grouping = true;
    }
    // 3.10. If needs grouping is true, then append "{" to the end of result.
    if (needs_grouping) result += "{";
    // 3.11. Append the result of running escape a pattern string given part's prefix.
    result += escape_pattern_string(part.prefix);
    // 3.12. If custom name is true: append ":" and part's name.
    if (custom_name) result.append(":").append(part.name);
    // 3.13-3.16. The group's regexp, wildcard, or nothing.
    if (part.type == PartType::Regexp) {
      result.append("(").append(part.value).append(")");
    } else if (part.type == PartType::SegmentWildcard && !custom_name) {
      result.append("(").append(generate_segment_wildcard_regexp(options)).append(")");
    } else if (part.type == PartType::FullWildcard) {
      if (!custom_name && (previous_part == nullptr || previous_part->type == PartType::FixedText ||
                           previous_part->modifier != Modifier::None || needs_grouping || !part.prefix.empty())) {
        result += "*";
      } else {
        result.append("(").append(kFullWildcardRegexpValue).append(")");
      }
    }
    // 3.17. A custom-named segment wildcard whose suffix begins with a name code point gets "\".
    if (part.type == PartType::SegmentWildcard && custom_name && !part.suffix.empty() &&
        starts_with_name_code_point(part.suffix)) {
      result += "\\";
    }
    // 3.18-3.20. The suffix, "}" when grouped, and the modifier.
    result += escape_pattern_string(part.suffix);
    if (needs_grouping) result += "}";
    result += modifier_to_string(part.modifier);
  }
  // 4. Return result.
  return result;
}

}  // namespace weburl::pattern
