// The conformance data's JSON shapes, shared by the conformance tests and weburl-cli.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "weburl/url.h"
#include "weburl/urlpattern.h"

namespace weburl::test {

// A copy of the text in a heap buffer of exactly its size, so that the sanitizers see any
// read past its end.
class ExactBuffer {
 public:
  // No NUL is added, so code that looks for one runs off the end and is caught. An empty text
  // gives an array of no characters and copies nothing.
  explicit ExactBuffer(std::string_view text) : size_(text.size()), data_(std::make_unique<char[]>(text.size())) {
    if (size_ != 0) text.copy(data_.get(), size_);
  }
  // Valid only as long as the buffer lives.
  std::string_view view() const noexcept { return {data_.get(), size_}; }

 private:
  std::size_t size_;
  std::unique_ptr<char[]> data_;
};

// The eight parts of a pattern; baseURL is not among them, as it is only an input.
inline constexpr const char* kPatternComponents[] = {"protocol", "username", "password", "hostname",
                                                     "port",     "pathname", "search",   "hash"};

// Gives the slot itself, so one lookup serves reading and writing. It points into init and must
// not outlive it. An unknown name gives nullptr.
inline std::optional<std::string>* init_member(UrlPatternInit& init, std::string_view name) {
  if (name == "protocol") return &init.protocol;
  if (name == "username") return &init.username;
  if (name == "password") return &init.password;
  if (name == "hostname") return &init.hostname;
  if (name == "port") return &init.port;
  if (name == "pathname") return &init.pathname;
  if (name == "search") return &init.search;
  if (name == "hash") return &init.hash;
  if (name == "baseURL") return &init.base_url;
  return nullptr;
}

// Unknown keys and values that are not strings are skipped: {"hostname": "a", "port": 80} sets the
// hostname and leaves the port unset.
inline UrlPatternInit init_of(const nlohmann::json& object) {
  UrlPatternInit init;
  for (const auto& [key, value] : object.items()) {
    if (auto* slot = init_member(init, key); slot != nullptr && value.is_string()) *slot = value.get<std::string>();
  }
  return init;
}

// The way back from init_of. Unset members are left out, while a member set to an empty text is
// kept, so the two stay apart.
inline nlohmann::json init_to_json(const UrlPatternInit& init) {
  nlohmann::json out = nlohmann::json::object();
  // init_member hands out a pointer for writing, so it needs an object that is not const.
  UrlPatternInit copy = init;
  for (const char* name : {"protocol", "username", "password", "hostname", "port", "pathname", "search", "hash", "baseURL"}) {
    if (const auto* slot = init_member(copy, name); slot != nullptr && slot->has_value()) out[name] = **slot;
  }
  return out;
}

// A name that matches none of the tests gives the hash, so pass only names from
// kPatternComponents.
inline std::string_view pattern_component(const UrlPattern& p, std::string_view name) {
  if (name == "protocol") return p.protocol();
  if (name == "username") return p.username();
  if (name == "password") return p.password();
  if (name == "hostname") return p.hostname();
  if (name == "port") return p.port();
  if (name == "pathname") return p.pathname();
  if (name == "search") return p.search();
  return p.hash();
}

// As above, an unlisted name gives the hash. The reference points into r.
inline const ComponentResult& result_component(const UrlPatternResult& r, std::string_view name) {
  if (name == "protocol") return r.protocol;
  if (name == "username") return r.username;
  if (name == "password") return r.password;
  if (name == "hostname") return r.hostname;
  if (name == "port") return r.port;
  if (name == "pathname") return r.pathname;
  if (name == "search") return r.search;
  return r.hash;
}

// new URLPattern(...args), with the overloads of the constructor.
inline telmi::expected<UrlPattern, PatternError> construct_pattern(const nlohmann::json& args) {
  UrlPatternOptions options;
  // A missing ignoreCase counts as false.
  const auto read_options = [&](const nlohmann::json& o) { options.ignore_case = o.value("ignoreCase", false); };
  if (args.empty()) return UrlPattern::create(UrlPatternInit{}, options);
  const nlohmann::json& input = args[0];
  std::optional<std::string> base;
  // The type of the second argument picks the overload: [input, "base", {"ignoreCase": true}] has
  // a base and options, while [input, {"ignoreCase": true}] has options only.
  if (args.size() >= 2) {
    if (args[1].is_string()) {
      base = args[1].get<std::string>();
      if (args.size() >= 3 && args[2].is_object()) read_options(args[2]);
    } else if (args[1].is_object()) {
      read_options(args[1]);
    }
  }
  if (input.is_string()) {
    // A named local, so the view handed to create stays valid for the whole call.
    const ExactBuffer text(input.get<std::string>());
    return UrlPattern::create(text.view(), base ? std::optional<std::string_view>(*base) : std::nullopt, options);
  }
  // The dictionary form takes no base URL argument.
  if (base) return telmi::unexpected(PatternError{"a base URL goes with a constructor string"});
  return UrlPattern::create(init_of(input), options);
}

// test(...inputs) / exec(...inputs): a URL string and its base, or a dictionary.
inline PatternInput pattern_input_of(const nlohmann::json& inputs) {
  PatternInput in;
  // With no inputs, url, init and base_url all stay as PatternInput sets them.
  if (inputs.empty()) return in;
  if (inputs[0].is_string()) {
    in.url = inputs[0].get<std::string>();
  } else {
    in.init = init_of(inputs[0]);
  }
  // The base is passed on beside a dictionary too; unlike construct_pattern, nothing is refused
  // here.
  if (inputs.size() >= 2 && inputs[1].is_string()) in.base_url = inputs[1].get<std::string>();
  return in;
}

// A group without a value becomes null, which keeps it apart from a group that matched an empty
// text.
inline nlohmann::json groups_to_json(const ComponentResult& component) {
  nlohmann::json groups = nlohmann::json::object();
  for (const auto& [name, value] : component.groups) groups[name] = value ? nlohmann::json(*value) : nlohmann::json(nullptr);
  return groups;
}

}  // namespace weburl::test
