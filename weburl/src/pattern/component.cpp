#define PCRE2_CODE_UNIT_WIDTH 8
#include "component.h"

#include <pcre2.h>

#include "../canonicalize.h"
#include "../code_points.h"
#include "regexp_syntax.h"
#include "weburl/url.h"

namespace weburl::pattern {
namespace {

struct CompileContextDeleter {
  void operator()(pcre2_compile_context* context) const noexcept { pcre2_compile_context_free(context); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const noexcept { pcre2_match_data_free(data); }
};

// ECMAScript's "." does not match its line terminators; the canonical components never hold a
// raw CR or LF, but a shortcut must not match what the expression would refuse.
bool holds_line_terminator(std::string_view input) noexcept {
  for (std::size_t i = 0; i < input.size(); ++i) {
    const char c = input[i];
    if (c == '\n' || c == '\r') return true;
    if (c == '\xE2' && i + 2 < input.size() && input[i + 1] == '\x80' && (input[i + 2] == '\xA8' || input[i + 2] == '\xA9')) {
      return true;
    }
  }
  return false;
}

}  // namespace

void Component::CodeDeleter::operator()(pcre2_real_code_8* code) const noexcept { pcre2_code_free(code); }

// Steps 3 to 6 of compiling a component: the regular expression with its flags.
telmi::expected<Component::Code, PatternError> Component::compile_expression(std::string_view expression,
                                                                             const Options& options) {
  // 3-5. Let flags be "vi" when options's ignore case is true, "v" otherwise.
  // NOTE: PCRE2 in UTF mode stands in for ECMAScript's "v" flag: "$" only at the very end, "."
  // stopping at CR and LF, "[^]" matching any code point, \u{...} escapes, unset
  // back-references matching the empty string.
  std::uint32_t flags =
      PCRE2_UTF | PCRE2_DOLLAR_ENDONLY | PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF | PCRE2_ALLOW_EMPTY_CLASS;
  if (options.ignore_case) flags |= PCRE2_CASELESS;
  const std::unique_ptr<pcre2_compile_context, CompileContextDeleter> context(pcre2_compile_context_create(nullptr));
  if (!context) return telmi::unexpected(PatternError{"out of memory"});
  pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANYCRLF);
  pcre2_set_compile_extra_options(context.get(), PCRE2_EXTRA_ALT_BSUX);
  // 6. Let regular expression be RegExpCreate(regular expression string, flags); an exception is a TypeError.
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  Code code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(), flags, &error_code,
                          &error_offset, context.get()));
  if (!code) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error_code, message, sizeof message);
    return telmi::unexpected(PatternError{"invalid regular expression: " + std::string(reinterpret_cast<char*>(message))});
  }
  pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
  return code;
}

// https://urlpattern.spec.whatwg.org/#compile-a-component
telmi::expected<Component, PatternError> Component::compile(std::string_view input, EncodingCallback encoding_callback,
                                                            const Options& options) {
  // 1. Let part list be the result of running parse a pattern string given input, options, and encoding callback.
  auto parts = parse_pattern_string(input, options, encoding_callback);
  if (!parts) return telmi::unexpected(std::move(parts.error()));
  // 2. Let (regular expression string, name list) be the result of running generate a regular
  //    expression and name list given part list and options.
  // NOTE: generated from a copy of the parts written for PCRE2: regexp groups in its syntax, and
  // an optional full wildcard alone as ".+", because ECMAScript rejects an empty iteration of a
  // quantified group (so "(.*)?" leaves its group undefined where PCRE2 would capture "").
  std::vector<Part> pcre2_parts = *parts;
  for (Part& part : pcre2_parts) {
    if (part.type == PartType::Regexp) {
      auto translated = ecmascript_to_pcre2(part.value);
      if (!translated) return telmi::unexpected(std::move(translated.error()));
      part.value = std::move(*translated);
    } else if (part.type == PartType::FullWildcard && part.modifier == Modifier::Optional && part.prefix.empty() &&
               part.suffix.empty()) {
      part.type = PartType::Regexp;
      part.value = ".+";
    }
  }
  RegexAndNames regex = generate_regular_expression_and_name_list(pcre2_parts, options);
  Component component;
  const auto is_plain_wildcard = [](const Part& part) {
    return part.type == PartType::FullWildcard && part.modifier == Modifier::None && part.prefix.empty() &&
           part.suffix.empty();
  };
  const auto is_plain_text = [](const Part& part) {
    return part.type == PartType::FixedText && part.modifier == Modifier::None;
  };
  if (parts->empty()) {
    component.shortcut_ = Shortcut::Empty;
  } else if (parts->size() == 1 && is_plain_wildcard((*parts)[0])) {
    component.shortcut_ = Shortcut::Anything;
  } else if (!options.ignore_case && parts->size() == 1 && is_plain_text((*parts)[0])) {
    component.shortcut_ = Shortcut::Exact;
    component.fixed_ = (*parts)[0].value;
  } else if (!options.ignore_case && parts->size() == 2 && is_plain_wildcard((*parts)[0]) && is_plain_text((*parts)[1])) {
    component.shortcut_ = Shortcut::AnythingThenSuffix;
    component.fixed_ = (*parts)[1].value;
  }
  // A component that a shortcut answers never runs its expression, and compiling it (with
  // the JIT) is most of what building a pattern costs.
  if (component.shortcut_ == Shortcut::None) {
    auto code = compile_expression(regex.regular_expression, options);
    if (!code) return telmi::unexpected(std::move(code.error()));
    component.code_ = std::move(*code);
  }
  // 7. Let pattern string be the result of running generate a pattern string given part list and options.
  component.pattern_string_ = generate_pattern_string(*parts, options);
  // 8-9. Let has regexp groups be true when a part's type is "regexp".
  for (const Part& part : *parts) {
    if (part.type == PartType::Regexp) component.has_regexp_groups_ = true;
  }
  component.group_names_ = std::move(regex.names);
  // 10. Return a new component.
  return component;
}

bool Component::match(std::string_view input, std::vector<std::optional<std::string>>* groups) const {
  switch (shortcut_) {
    case Shortcut::None: return match_regex(input, groups);
    case Shortcut::Empty: return input.empty();
    case Shortcut::Exact: return input == fixed_;
    case Shortcut::Anything:
      if (holds_line_terminator(input)) return false;
      if (groups != nullptr) groups->assign(1, std::string(input));
      return true;
    case Shortcut::AnythingThenSuffix: {
      if (input.size() < fixed_.size() || input.substr(input.size() - fixed_.size()) != fixed_) return false;
      const std::string_view rest = input.substr(0, input.size() - fixed_.size());
      if (holds_line_terminator(rest)) return false;
      if (groups != nullptr) groups->assign(1, std::string(rest));
      return true;
    }
  }
  return false;
}

bool Component::match_regex(std::string_view input, std::vector<std::optional<std::string>>* groups) const {
  const std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(pcre2_match_data_create_from_pattern(code_.get(), nullptr));
  if (!data) return false;
  const int rc = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(input.data()), input.size(), 0, 0, data.get(), nullptr);
  if (rc < 0) return false;
  if (groups != nullptr) {
    groups->clear();
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    const std::uint32_t pairs = pcre2_get_ovector_count(data.get());
    for (std::size_t i = 1; i <= group_names_.size(); ++i) {
      if (i >= pairs || ovector[2 * i] == PCRE2_UNSET) {
        groups->emplace_back(std::nullopt);
      } else {
        groups->emplace_back(std::string(input.substr(ovector[2 * i], ovector[2 * i + 1] - ovector[2 * i])));
      }
    }
  }
  return true;
}

// https://urlpattern.spec.whatwg.org/#protocol-component-matches-a-special-scheme
bool Component::matches_a_special_scheme() const {
  // 1-3. For each special scheme: if RegExpBuiltinExec matches it, then return true.
  for (std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
    if (match(scheme, nullptr)) return true;
  }
  // 4. Return false.
  return false;
}

telmi::expected<Component, PatternError> compile_protocol_component(std::string_view input) {
  return Component::compile(input, canonicalize_protocol, kDefaultOptions);
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-protocol
std::optional<std::string> canonicalize_protocol(std::string_view value) {
  // 1. If value is the empty string, return value.
  if (value.empty()) return std::string();
  // 2. Let parseResult be the result of running the basic URL parser given value followed by "://dummy.invalid/".
  const auto parse_result = parse(std::string(value) + "://dummy.invalid/");
  // 3. If parseResult is failure, then throw a TypeError.
  if (!parse_result) return std::nullopt;
  // 4. Return parseResult's scheme.
  return std::string(parse_result->scheme());
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-username
std::optional<std::string> canonicalize_username(std::string_view value) {
  // 1-4. Set the username of a dummy URL: the value percent-encoded with the userinfo set.
  std::string result;
  percent_encode_append(result, value, EncodeSet::Userinfo);
  return result;
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-password
std::optional<std::string> canonicalize_password(std::string_view value) {
  std::string result;
  percent_encode_append(result, value, EncodeSet::Userinfo);
  return result;
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-hostname
std::optional<std::string> canonicalize_hostname(std::string_view value) {
  // 1. If value is the empty string, return value.
  if (value.empty()) return std::string();
  // 2-5. Run the basic URL parser on value with a dummy URL and hostname state as state override.
  return detail::canonical_hostname(value);
}

// https://urlpattern.spec.whatwg.org/#canonicalize-an-ipv6-hostname
std::optional<std::string> canonicalize_ipv6_hostname(std::string_view value) {
  // 1. Let result be the empty string.
  std::string result;
  // 2. For each code point in value: only ASCII hex digits, "[", "]" and ":" are allowed,
  //    ASCII lowercased.
  for (char c : value) {
    if (!detail::is_ascii_hex_digit(c) && c != '[' && c != ']' && c != ':') return std::nullopt;
    result.push_back(detail::ascii_lower(c));
  }
  // 3. Return result.
  return result;
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-port
std::optional<std::string> canonicalize_port(std::string_view value, std::optional<std::string_view> protocol) {
  // 1. If portValue is the empty string, return portValue.
  if (value.empty()) return std::string();
  // 2-6. Run the basic URL parser on portValue with a dummy URL (of the given scheme) and port
  //      state as state override.
  // NOTE: without a protocol the dummy URL's scheme has no default port, so that a pattern's
  // "443" stays "443" as the conformance data expects (a default port is dropped by the
  // create steps, where the protocol is known).
  return detail::canonical_port(value, protocol.value_or("dummy"));
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-pathname
std::optional<std::string> canonicalize_pathname(std::string_view value) {
  // 1. If value is the empty string, then return value.
  if (value.empty()) return std::string();
  // 2-4. Let leading slash be whether value begins with "/"; let modified value be "/-"
  //      without one, followed by value.
  const bool leading_slash = value.front() == '/';
  const std::string modified_value = leading_slash ? std::string(value) : "/-" + std::string(value);
  // 5-8. Run the basic URL parser on it with a dummy URL with an empty path and path start
  //      state as state override; let result be the URL path serialized.
  std::optional<std::string> result = detail::canonical_pathname(modified_value);
  // 9. If leading slash is false, then drop the first two code points of result.
  if (result && !leading_slash) result->erase(0, 2);
  // 10. Return result.
  return result;
}

// https://urlpattern.spec.whatwg.org/#canonicalize-an-opaque-pathname
std::optional<std::string> canonicalize_opaque_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  return detail::canonical_opaque_pathname(value);
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-search
std::optional<std::string> canonicalize_search(std::string_view value) {
  if (value.empty()) return std::string();
  return detail::canonical_search(value);
}

// https://urlpattern.spec.whatwg.org/#canonicalize-a-hash
std::optional<std::string> canonicalize_hash(std::string_view value) {
  if (value.empty()) return std::string();
  return detail::canonical_hash(value);
}

}  // namespace weburl::pattern
