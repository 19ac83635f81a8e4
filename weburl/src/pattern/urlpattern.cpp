#include "weburl/urlpattern.h"

#include <array>

#include "component.h"

namespace weburl {

using pattern::Component;

struct UrlPattern::Impl {
  Component protocol, username, password, hostname, port, pathname, search, hash;
};

namespace {

enum class InitType { Pattern, Url };

telmi::unexpected<PatternError> type_error(std::string message) { return telmi::unexpected(PatternError{std::move(message)}); }

// https://urlpattern.spec.whatwg.org/#process-a-base-url-string
std::string process_base_url_string(std::string_view input, InitType type) {
  // 2. If type is not "pattern" return input.
  if (type != InitType::Pattern) return std::string(input);
  // 3. Return the result of escaping a pattern string given input.
  return pattern::escape_pattern_string(input);
}

// https://urlpattern.spec.whatwg.org/#is-an-absolute-pathname
bool is_an_absolute_pathname(std::string_view input, InitType type) {
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  if (type == InitType::Url) return false;
  if (input.size() < 2) return false;
  return (input[0] == '\\' && input[1] == '/') || (input[0] == '{' && input[1] == '/');
}

// Runs one "process ... for init" step: the value as given for a pattern, canonicalized for a URL.
telmi::expected<std::string, PatternError> for_init(std::string_view value, InitType type,
                                                     std::optional<std::string> (*canonicalize)(std::string_view),
                                                     const char* what) {
  if (type == InitType::Pattern) return std::string(value);
  auto canonical = canonicalize(value);
  if (!canonical) return type_error(std::string("invalid ") + what);
  return std::move(*canonical);
}

// https://urlpattern.spec.whatwg.org/#process-a-urlpatterninit
// The initial component values are all null for type "pattern" and all "" for type "url".
telmi::expected<UrlPatternInit, PatternError> process_init(const UrlPatternInit& init, InitType type) {
  // 1-9. Let result be a new URLPatternInit holding the given component values.
  UrlPatternInit result;
  if (type == InitType::Url) {
    result.protocol = result.username = result.password = result.hostname = result.port = result.pathname =
        result.search = result.hash = std::string();
  }
  // 10. Let baseURL be null.
  std::optional<Url> base_url;
  // 11. If init["baseURL"] exists:
  if (init.base_url) {
    // 11.1-11.2. Set baseURL to the result of running the basic URL parser on it; failure is a TypeError.
    auto parsed = parse(*init.base_url);
    if (!parsed) return type_error("invalid baseURL: " + parsed.error().message);
    base_url = std::move(*parsed);
    const Url& base = *base_url;
    // 11.3. If init["protocol"] does not exist, inherit the base URL's scheme.
    if (!init.protocol) result.protocol = process_base_url_string(base.scheme(), type);
    // 11.4-11.5. Username and password are inherited only for type "url", and only when no
    //            earlier component is given.
    if (type != InitType::Pattern && !init.protocol && !init.hostname && !init.port && !init.username) {
      result.username = process_base_url_string(base.username(), type);
    }
    if (type != InitType::Pattern && !init.protocol && !init.hostname && !init.port && !init.username &&
        !init.password) {
      result.password = process_base_url_string(base.password(), type);
    }
    // 11.6. If init contains neither "protocol" nor "hostname": inherit the host.
    if (!init.protocol && !init.hostname) result.hostname = process_base_url_string(base.hostname(), type);
    // 11.7. If init contains none of "protocol", "hostname", and "port": inherit the port.
    if (!init.protocol && !init.hostname && !init.port) result.port = std::string(base.port());
    // 11.8. ... and not "pathname": inherit the path.
    if (!init.protocol && !init.hostname && !init.port && !init.pathname) {
      result.pathname = process_base_url_string(base.pathname(), type);
    }
    // 11.9. ... and not "search": inherit the query.
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search) {
      const std::string_view query = base.has_query() ? std::string_view(base.href()).substr(base.offsets.search_start + 1, base.offsets.hash_start - base.offsets.search_start - 1) : std::string_view{};
      result.search = process_base_url_string(query, type);
    }
    // 11.10. ... and not "hash": inherit the fragment.
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search && !init.hash) {
      const std::string_view fragment = base.has_fragment() ? std::string_view(base.href()).substr(base.offsets.hash_start + 1) : std::string_view{};
      result.hash = process_base_url_string(fragment, type);
    }
  }
  // 12. If init["protocol"] exists: process protocol for init (a single trailing ":" removed).
  if (init.protocol) {
    std::string_view stripped = *init.protocol;
    if (!stripped.empty() && stripped.back() == ':') stripped.remove_suffix(1);
    auto value = for_init(stripped, type, pattern::canonicalize_protocol, "protocol");
    if (!value) return telmi::unexpected(std::move(value.error()));
    result.protocol = std::move(*value);
  }
  // 13. If init["username"] exists: process username for init.
  if (init.username) {
    auto value = for_init(*init.username, type, pattern::canonicalize_username, "username");
    if (!value) return telmi::unexpected(std::move(value.error()));
    result.username = std::move(*value);
  }
  // 14. If init["password"] exists: process password for init.
  if (init.password) {
    auto value = for_init(*init.password, type, pattern::canonicalize_password, "password");
    if (!value) return telmi::unexpected(std::move(value.error()));
    result.password = std::move(*value);
  }
  // 15. If init["hostname"] exists: process hostname for init.
  if (init.hostname) {
    auto value = for_init(*init.hostname, type, pattern::canonicalize_hostname, "hostname");
    if (!value) return telmi::unexpected(std::move(value.error()));
    result.hostname = std::move(*value);
  }
  // 16. Let resultProtocolString be result["protocol"] if it exists; otherwise the empty string.
  const std::string result_protocol = result.protocol.value_or("");
  // 17. If init["port"] exists: process port for init given it and resultProtocolString.
  if (init.port) {
    if (type == InitType::Pattern) {
      result.port = *init.port;
    } else {
      auto value = pattern::canonicalize_port(*init.port, result_protocol);
      if (!value) return type_error("invalid port");
      result.port = std::move(*value);
    }
  }
  // 18. If init["pathname"] exists:
  if (init.pathname) {
    // 18.1. Set result["pathname"] to init["pathname"].
    result.pathname = *init.pathname;
    // 18.2. A relative pathname is resolved against the base URL's path, up to its last "/".
    if (base_url && !base_url->has_opaque_path() && !is_an_absolute_pathname(*result.pathname, type)) {
      const std::string base_url_path = process_base_url_string(base_url->pathname(), type);
      const auto slash_index = base_url_path.rfind('/');
      if (slash_index != std::string::npos) result.pathname = base_url_path.substr(0, slash_index + 1) + *result.pathname;
    }
    // 18.3. Set result["pathname"] to the result of process pathname for init.
    if (type == InitType::Url) {
      const bool special = result_protocol.empty() || is_special_scheme(result_protocol);
      auto value = special ? pattern::canonicalize_pathname(*result.pathname)
                           : pattern::canonicalize_opaque_pathname(*result.pathname);
      if (!value) return type_error("invalid pathname");
      result.pathname = std::move(*value);
    }
  }
  // 19. If init["search"] exists: process search for init (a single leading "?" removed).
  if (init.search) {
    std::string_view stripped = *init.search;
    if (!stripped.empty() && stripped.front() == '?') stripped.remove_prefix(1);
    auto value = for_init(stripped, type, pattern::canonicalize_search, "search");
    if (!value) return telmi::unexpected(std::move(value.error()));
    result.search = std::move(*value);
  }
  // 20. If init["hash"] exists: process hash for init (a single leading "#" removed).
  if (init.hash) {
    std::string_view stripped = *init.hash;
    if (!stripped.empty() && stripped.front() == '#') stripped.remove_prefix(1);
    auto value = for_init(stripped, type, pattern::canonicalize_hash, "hash");
    if (!value) return telmi::unexpected(std::move(value.error()));
    result.hash = std::move(*value);
  }
  // 21. Return result.
  return result;
}

// https://urlpattern.spec.whatwg.org/#hostname-pattern-is-an-ipv6-address
bool hostname_pattern_is_an_ipv6_address(std::string_view input) {
  if (input.size() < 2) return false;
  if (input[0] == '[') return true;
  if (input[0] == '{' && input[1] == '[') return true;
  if (input[0] == '\\' && input[1] == '[') return true;
  return false;
}

std::optional<std::string> canonicalize_port_without_protocol(std::string_view value) {
  return pattern::canonicalize_port(value, std::nullopt);
}

// The eight component strings that a match runs the expressions on.
struct MatchInput {
  std::string_view protocol, username, password, hostname, port, pathname, search, hash;
};

MatchInput match_input_of(const Url& url) {
  MatchInput in;
  in.protocol = url.scheme();
  in.username = url.username();
  in.password = url.password();
  in.hostname = url.hostname();
  in.port = url.port();
  in.pathname = url.pathname();
  if (!url.search().empty()) in.search = url.search().substr(1);
  if (!url.hash().empty()) in.hash = url.hash().substr(1);
  return in;
}

ComponentResult component_result(const Component& component, std::string_view input,
                                 std::vector<std::optional<std::string>>& values) {
  // https://urlpattern.spec.whatwg.org/#create-a-component-match-result
  ComponentResult result;
  result.input = std::string(input);
  const auto& names = component.group_names();
  for (std::size_t i = 0; i < names.size(); ++i) {
    result.groups.emplace_back(names[i], i < values.size() ? std::move(values[i]) : std::nullopt);
  }
  return result;
}

}  // namespace

UrlPattern::UrlPattern(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
UrlPattern::UrlPattern(UrlPattern&&) noexcept = default;
UrlPattern& UrlPattern::operator=(UrlPattern&&) noexcept = default;
UrlPattern::~UrlPattern() = default;

// https://urlpattern.spec.whatwg.org/#url-pattern-create with a string input.
telmi::expected<UrlPattern, PatternError> UrlPattern::create(std::string_view input,
                                                             std::optional<std::string_view> base_url,
                                                             UrlPatternOptions options) {
  // 2.1. Set init to the result of running parse a constructor string given input.
  auto init = parse_constructor_string(input);
  if (!init) return telmi::unexpected(std::move(init.error()));
  // 2.2. If baseURL is null and init["protocol"] does not exist, then throw a TypeError.
  if (!base_url && !init->protocol) return type_error("a relative pattern needs a base URL");
  // 2.3. If baseURL is not null, set init["baseURL"] to baseURL.
  if (base_url) init->base_url = std::string(*base_url);
  return create(*init, options);
}

// https://urlpattern.spec.whatwg.org/#url-pattern-create with an init dictionary.
telmi::expected<UrlPattern, PatternError> UrlPattern::create(const UrlPatternInit& init, UrlPatternOptions options) {
  // 4. Let processedInit be the result of process a URLPatternInit given init, "pattern", and nulls.
  auto processed = process_init(init, InitType::Pattern);
  if (!processed) return telmi::unexpected(std::move(processed.error()));
  // 5. For each componentName: if processedInit[componentName] does not exist, then set it to "*".
  for (std::optional<std::string>* component :
       {&processed->protocol, &processed->username, &processed->password, &processed->hostname, &processed->port,
        &processed->pathname, &processed->search, &processed->hash}) {
    if (!*component) *component = "*";
  }
  // 6. If processedInit["protocol"] is a special scheme and processedInit["port"] is its default
  //    port in radix-10, then set processedInit["port"] to the empty string.
  if (is_special_scheme(*processed->protocol)) {
    const auto port = default_port(*processed->protocol);
    if (port && *processed->port == std::to_string(*port)) processed->port = "";
  }
  // 7. Let urlPattern be a new URL pattern.
  auto impl = std::make_unique<Impl>();
  const auto compile = [](Component& out, const std::string& value, pattern::EncodingCallback callback,
                          const pattern::Options& compile_options, const char* name) -> telmi::expected<void, PatternError> {
    auto component = Component::compile(value, callback, compile_options);
    if (!component) return type_error(std::string(name) + ": " + component.error().message);
    out = std::move(*component);
    return {};
  };
  telmi::expected<void, PatternError> step;
  // 8-10. The protocol, username and password components with the default options.
  if (!(step = compile(impl->protocol, *processed->protocol, pattern::canonicalize_protocol, pattern::kDefaultOptions, "protocol"))) return telmi::unexpected(step.error());
  if (!(step = compile(impl->username, *processed->username, pattern::canonicalize_username, pattern::kDefaultOptions, "username"))) return telmi::unexpected(step.error());
  if (!(step = compile(impl->password, *processed->password, pattern::canonicalize_password, pattern::kDefaultOptions, "password"))) return telmi::unexpected(step.error());
  // 11-12. The hostname component with the hostname options, as an IPv6 address when it looks like one.
  const auto hostname_callback = hostname_pattern_is_an_ipv6_address(*processed->hostname)
                                     ? pattern::canonicalize_ipv6_hostname
                                     : pattern::canonicalize_hostname;
  if (!(step = compile(impl->hostname, *processed->hostname, hostname_callback, pattern::kHostnameOptions, "hostname"))) return telmi::unexpected(step.error());
  // 13. The port component with the default options.
  if (!(step = compile(impl->port, *processed->port, canonicalize_port_without_protocol, pattern::kDefaultOptions, "port"))) return telmi::unexpected(step.error());
  // 14. Let compileOptions be the default options with ignore case set to options["ignoreCase"].
  pattern::Options compile_options = pattern::kDefaultOptions;
  compile_options.ignore_case = options.ignore_case;
  // 15-16. The pathname component: with the pathname options when the protocol component
  //        matches a special scheme, as an opaque path otherwise.
  if (impl->protocol.matches_a_special_scheme()) {
    pattern::Options path_compile_options = pattern::kPathnameOptions;
    path_compile_options.ignore_case = options.ignore_case;
    if (!(step = compile(impl->pathname, *processed->pathname, pattern::canonicalize_pathname, path_compile_options, "pathname"))) return telmi::unexpected(step.error());
  } else {
    if (!(step = compile(impl->pathname, *processed->pathname, pattern::canonicalize_opaque_pathname, compile_options, "pathname"))) return telmi::unexpected(step.error());
  }
  // 17-18. The search and hash components.
  if (!(step = compile(impl->search, *processed->search, pattern::canonicalize_search, compile_options, "search"))) return telmi::unexpected(step.error());
  if (!(step = compile(impl->hash, *processed->hash, pattern::canonicalize_hash, compile_options, "hash"))) return telmi::unexpected(step.error());
  // 19. Return urlPattern.
  return UrlPattern(std::move(impl));
}

bool UrlPattern::test(const Url& url) const {
  const MatchInput in = match_input_of(url);
  const Impl& p = *impl_;
  return p.protocol.match(in.protocol, nullptr) && p.username.match(in.username, nullptr) &&
         p.password.match(in.password, nullptr) && p.hostname.match(in.hostname, nullptr) &&
         p.port.match(in.port, nullptr) && p.pathname.match(in.pathname, nullptr) &&
         p.search.match(in.search, nullptr) && p.hash.match(in.hash, nullptr);
}

bool UrlPattern::test(std::string_view url, std::optional<std::string_view> base_url) const {
  std::optional<Url> base;
  if (base_url) {
    auto parsed_base = parse(*base_url);
    if (!parsed_base) return false;
    base = std::move(*parsed_base);
  }
  const auto parsed = parse(url, base ? &*base : nullptr);
  return parsed && test(*parsed);
}

// https://urlpattern.spec.whatwg.org/#url-pattern-match
telmi::expected<std::optional<UrlPatternResult>, PatternError> UrlPattern::exec(const PatternInput& input) const {
  UrlPatternResult result;
  std::optional<Url> url;
  std::optional<UrlPatternInit> applied;
  MatchInput in;
  if (!input.url) {
    // 12. If input is a URLPatternInit then:
    const UrlPatternInit init = input.init.value_or(UrlPatternInit{});
    result.inputs.emplace_back(init);
    // 12.1. If baseURLString was given, throw a TypeError.
    if (input.base_url) return type_error("a base URL goes with a URL string, not with a dictionary");
    // 12.2. Let applyResult be the result of process a URLPatternInit given input, "url", and
    //       empty strings; if this throws an exception, catch it, and return null.
    auto processed = process_init(init, InitType::Url);
    if (!processed) return std::optional<UrlPatternResult>();
    applied = std::move(*processed);
    in = MatchInput{*applied->protocol, *applied->username, *applied->password, *applied->hostname,
                    *applied->port,     *applied->pathname, *applied->search,   *applied->hash};
  } else {
    result.inputs.emplace_back(*input.url);
    // 13.2. If input is a USVString: parse baseURLString, then input against it; a failure is null.
    std::optional<Url> base;
    if (input.base_url) {
      auto parsed_base = parse(*input.base_url);
      if (!parsed_base) return std::optional<UrlPatternResult>();
      result.inputs.emplace_back(*input.base_url);
      base = std::move(*parsed_base);
    }
    auto parsed = parse(*input.url, base ? &*base : nullptr);
    if (!parsed) return std::optional<UrlPatternResult>();
    url = std::move(*parsed);
    in = match_input_of(*url);
  }
  // 14-22. Run each component's expression; any that does not match makes the result null.
  const Impl& p = *impl_;
  const std::array<std::pair<const Component*, std::string_view>, 8> components{{{&p.protocol, in.protocol},
                                                                                 {&p.username, in.username},
                                                                                 {&p.password, in.password},
                                                                                 {&p.hostname, in.hostname},
                                                                                 {&p.port, in.port},
                                                                                 {&p.pathname, in.pathname},
                                                                                 {&p.search, in.search},
                                                                                 {&p.hash, in.hash}}};
  std::array<ComponentResult*, 8> outputs{&result.protocol, &result.username, &result.password, &result.hostname,
                                          &result.port,     &result.pathname, &result.search,   &result.hash};
  std::vector<std::optional<std::string>> values;
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (!components[i].first->match(components[i].second, &values)) return std::optional<UrlPatternResult>();
    *outputs[i] = component_result(*components[i].first, components[i].second, values);
  }
  // 23-32. Return result.
  return std::optional<UrlPatternResult>(std::move(result));
}

telmi::expected<bool, PatternError> UrlPattern::test(const PatternInput& input) const {
  auto result = exec(input);
  if (!result) return telmi::unexpected(std::move(result.error()));
  return result->has_value();
}

std::string_view UrlPattern::protocol() const { return impl_->protocol.pattern_string(); }
std::string_view UrlPattern::username() const { return impl_->username.pattern_string(); }
std::string_view UrlPattern::password() const { return impl_->password.pattern_string(); }
std::string_view UrlPattern::hostname() const { return impl_->hostname.pattern_string(); }
std::string_view UrlPattern::port() const { return impl_->port.pattern_string(); }
std::string_view UrlPattern::pathname() const { return impl_->pathname.pattern_string(); }
std::string_view UrlPattern::search() const { return impl_->search.pattern_string(); }
std::string_view UrlPattern::hash() const { return impl_->hash.pattern_string(); }

// https://urlpattern.spec.whatwg.org/#url-pattern-has-regexp-groups
bool UrlPattern::has_regexp_groups() const {
  const Impl& p = *impl_;
  return p.protocol.has_regexp_groups() || p.username.has_regexp_groups() || p.password.has_regexp_groups() ||
         p.hostname.has_regexp_groups() || p.port.has_regexp_groups() || p.pathname.has_regexp_groups() ||
         p.search.has_regexp_groups() || p.hash.has_regexp_groups();
}

}  // namespace weburl
