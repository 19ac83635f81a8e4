// The URL Pattern Standard: https://urlpattern.spec.whatwg.org/
// Patterns compile once to PCRE2 (UTF mode) and are then immutable: test/exec may run on any
// thread at the same time.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "telmi/expected.h"
#include "weburl/url.h"

namespace weburl {

struct PatternError {
  std::string message;
};

// https://urlpattern.spec.whatwg.org/#dictdef-urlpatterninit
struct UrlPatternInit {
  std::optional<std::string> protocol, username, password, hostname, port, pathname, search, hash, base_url;
};

struct UrlPatternOptions {
  bool ignore_case = false;
};

// https://urlpattern.spec.whatwg.org/#dictdef-urlpatterncomponentresult
struct ComponentResult {
  std::string input;
  // Group name -> value; a group that did not participate is nullopt. In group order.
  std::vector<std::pair<std::string, std::optional<std::string>>> groups;
};

// https://urlpattern.spec.whatwg.org/#dictdef-urlpatternresult
struct UrlPatternResult {
  // The inputs as given: the URL string and its base string, or the dictionary.
  std::vector<std::variant<std::string, UrlPatternInit>> inputs;
  ComponentResult protocol, username, password, hostname, port, pathname, search, hash;
};

// What a test/exec takes: a URL string with an optional base string, or an init dictionary
// (url unset; an unset init is the empty dictionary). A base string with a dictionary is an error.
struct PatternInput {
  std::optional<std::string> url;
  std::optional<std::string> base_url;
  std::optional<UrlPatternInit> init;
};

class UrlPattern {
 public:
  // https://urlpattern.spec.whatwg.org/#url-pattern-create from a constructor string.
  [[nodiscard]] static telmi::expected<UrlPattern, PatternError> create(
      std::string_view input, std::optional<std::string_view> base_url = std::nullopt,
      UrlPatternOptions options = {});
  // ... from an init dictionary.
  [[nodiscard]] static telmi::expected<UrlPattern, PatternError> create(const UrlPatternInit& init,
                                                                       UrlPatternOptions options = {});

  // https://urlpattern.spec.whatwg.org/#dom-urlpattern-test
  [[nodiscard]] bool test(std::string_view url, std::optional<std::string_view> base_url = std::nullopt) const;
  [[nodiscard]] bool test(const Url& url) const;  // fast path for an already parsed URL
  // https://urlpattern.spec.whatwg.org/#dom-urlpattern-exec ; a thrown TypeError is an error.
  [[nodiscard]] telmi::expected<std::optional<UrlPatternResult>, PatternError> exec(const PatternInput& input) const;
  [[nodiscard]] telmi::expected<bool, PatternError> test(const PatternInput& input) const;

  // The component pattern strings, https://urlpattern.spec.whatwg.org/#dom-urlpattern-protocol
  std::string_view protocol() const;
  std::string_view username() const;
  std::string_view password() const;
  std::string_view hostname() const;
  std::string_view port() const;
  std::string_view pathname() const;
  std::string_view search() const;
  std::string_view hash() const;
  bool has_regexp_groups() const;

  UrlPattern(UrlPattern&&) noexcept;
  UrlPattern& operator=(UrlPattern&&) noexcept;
  ~UrlPattern();

  struct Impl;

 private:
  explicit UrlPattern(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// https://urlpattern.spec.whatwg.org/#parse-a-constructor-string: the init it yields, so that
// callers may adjust components before compiling (UrlPattern::create(init)).
[[nodiscard]] telmi::expected<UrlPatternInit, PatternError> parse_constructor_string(std::string_view input);

}  // namespace weburl
