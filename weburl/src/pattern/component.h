// https://urlpattern.spec.whatwg.org/#component : a compiled component of a URL pattern.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pattern_string.h"

struct pcre2_real_code_8;

namespace weburl::pattern {

class Component {
 public:
  Component() = default;

  // https://urlpattern.spec.whatwg.org/#compile-a-component
  static telmi::expected<Component, PatternError> compile(std::string_view input, EncodingCallback encoding_callback,
                                                          const Options& options);

  const std::string& pattern_string() const noexcept { return pattern_string_; }
  const std::vector<std::string>& group_names() const noexcept { return group_names_; }
  bool has_regexp_groups() const noexcept { return has_regexp_groups_; }

  // RegExpBuiltinExec of the component's regular expression on input: whether it matches and,
  // when groups is given, the value of each named group (nullopt when it did not participate).
  bool match(std::string_view input, std::vector<std::optional<std::string>>* groups) const;

  // https://urlpattern.spec.whatwg.org/#protocol-component-matches-a-special-scheme
  bool matches_a_special_scheme() const;

 private:
  // Patterns simple enough to match without the regular expression, which is then not compiled.
  enum class Shortcut { None, Empty, Exact, Anything, AnythingThenSuffix };

  struct CodeDeleter {
    void operator()(pcre2_real_code_8* code) const noexcept;
  };
  using Code = std::unique_ptr<pcre2_real_code_8, CodeDeleter>;

  static telmi::expected<Code, PatternError> compile_expression(std::string_view expression, const Options& options);

  bool match_regex(std::string_view input, std::vector<std::optional<std::string>>* groups) const;

  std::string pattern_string_;
  std::vector<std::string> group_names_;
  bool has_regexp_groups_ = false;
  Shortcut shortcut_ = Shortcut::None;
  std::string fixed_;
  Code code_;
};

// The protocol component that the constructor string parser compiles to learn whether the
// pattern's protocol matches a special scheme.
telmi::expected<Component, PatternError> compile_protocol_component(std::string_view input);

// https://urlpattern.spec.whatwg.org/#canon-encoding-callbacks ; nullopt for a TypeError.
std::optional<std::string> canonicalize_protocol(std::string_view value);
std::optional<std::string> canonicalize_username(std::string_view value);
std::optional<std::string> canonicalize_password(std::string_view value);
std::optional<std::string> canonicalize_hostname(std::string_view value);
std::optional<std::string> canonicalize_ipv6_hostname(std::string_view value);
std::optional<std::string> canonicalize_port(std::string_view value, std::optional<std::string_view> protocol);
std::optional<std::string> canonicalize_pathname(std::string_view value);
std::optional<std::string> canonicalize_opaque_pathname(std::string_view value);
std::optional<std::string> canonicalize_search(std::string_view value);
std::optional<std::string> canonicalize_hash(std::string_view value);

// https://urlpattern.spec.whatwg.org/#default-options and the hostname and pathname options.
inline constexpr Options kDefaultOptions{"", "", false};
inline constexpr Options kHostnameOptions{".", "", false};
inline constexpr Options kPathnameOptions{"/", "/", false};

}  // namespace weburl::pattern
