// Every case of urlpatterntestdata.json (web-platform-tests) through the matcher, checked the
// way the web-platform-tests harness checks them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "test_data.h"
#include "weburl/urlpattern.h"

namespace weburl {
namespace {

using nlohmann::json;

constexpr const char* kComponents[] = {"protocol", "username", "password", "hostname",
                                       "port",     "pathname", "search",   "hash"};

std::optional<std::string>* member(UrlPatternInit& init, std::string_view name) {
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

UrlPatternInit init_of(const json& object) {
  UrlPatternInit init;
  for (const auto& [key, value] : object.items()) {
    if (auto* slot = member(init, key)) *slot = test::ExactBuffer(value.get<std::string>()).view();
  }
  return init;
}

std::string_view pattern_string(const UrlPattern& p, std::string_view name) {
  if (name == "protocol") return p.protocol();
  if (name == "username") return p.username();
  if (name == "password") return p.password();
  if (name == "hostname") return p.hostname();
  if (name == "port") return p.port();
  if (name == "pathname") return p.pathname();
  if (name == "search") return p.search();
  return p.hash();
}

const ComponentResult& component_of(const UrlPatternResult& r, std::string_view name) {
  if (name == "protocol") return r.protocol;
  if (name == "username") return r.username;
  if (name == "password") return r.password;
  if (name == "hostname") return r.hostname;
  if (name == "port") return r.port;
  if (name == "pathname") return r.pathname;
  if (name == "search") return r.search;
  return r.hash;
}

// new URLPattern(...pattern), with the overloads of the constructor.
telmi::expected<UrlPattern, PatternError> construct(const json& args) {
  UrlPatternOptions options;
  const auto read_options = [&](const json& o) { options.ignore_case = o.value("ignoreCase", false); };
  if (args.empty()) return UrlPattern::create(UrlPatternInit{}, options);
  const json& input = args[0];
  std::optional<std::string> base;
  if (args.size() >= 2) {
    if (args[1].is_string()) {
      base = args[1].get<std::string>();
      if (args.size() >= 3 && args[2].is_object()) read_options(args[2]);
    } else if (args[1].is_object()) {
      read_options(args[1]);
    }
  }
  if (input.is_string()) {
    const test::ExactBuffer text(input.get<std::string>());
    return UrlPattern::create(text.view(), base ? std::optional<std::string_view>(*base) : std::nullopt, options);
  }
  // The dictionary form takes no base URL argument.
  if (base) return telmi::unexpected(PatternError{"a base URL goes with a constructor string"});
  return UrlPattern::create(init_of(input), options);
}

PatternInput input_of(const json& inputs) {
  PatternInput in;
  if (inputs.empty()) return in;
  if (inputs[0].is_string()) {
    in.url = inputs[0].get<std::string>();
  } else {
    in.init = init_of(inputs[0]);
  }
  if (inputs.size() >= 2 && inputs[1].is_string()) in.base_url = inputs[1].get<std::string>();
  return in;
}

std::optional<std::string> expected_pattern_string(const json& entry, const std::string& component) {
  const json& pattern = entry["pattern"];
  if (entry.contains("expected_obj") && entry["expected_obj"].is_object() && entry["expected_obj"].contains(component)) {
    return entry["expected_obj"][component].get<std::string>();
  }
  static const std::map<std::string, std::vector<std::string>> earlier = {
      {"protocol", {}},
      {"hostname", {"protocol"}},
      {"port", {"protocol", "hostname"}},
      {"username", {}},
      {"password", {}},
      {"pathname", {"protocol", "hostname", "port"}},
      {"search", {"protocol", "hostname", "port", "pathname"}},
      {"hash", {"protocol", "hostname", "port", "pathname", "search"}},
  };
  std::optional<std::string> base_url;
  if (!pattern.empty() && pattern[0].is_object() && pattern[0].contains("baseURL")) {
    base_url = pattern[0]["baseURL"].get<std::string>();
  } else if (pattern.size() > 1 && pattern[1].is_string()) {
    base_url = pattern[1].get<std::string>();
  }
  const auto empty = entry.value("exactly_empty_components", json::array());
  if (std::find(empty.begin(), empty.end(), component) != empty.end()) return "";
  if (!pattern.empty() && pattern[0].is_object() && pattern[0].contains(component) &&
      !pattern[0][component].get<std::string>().empty()) {
    return pattern[0][component].get<std::string>();
  }
  if (!pattern.empty() && pattern[0].is_object()) {
    for (const auto& e : earlier.at(component)) {
      if (pattern[0].contains(e)) return "*";
    }
  }
  if (base_url && component != "username" && component != "password") {
    const auto base = parse(*base_url);
    if (!base) return std::nullopt;
    if (component == "protocol") return std::string(base->scheme());
    if (component == "hostname") return std::string(base->hostname());
    if (component == "port") return std::string(base->port());
    if (component == "pathname") return std::string(base->pathname());
    if (component == "search") return base->search().empty() ? "" : std::string(base->search().substr(1));
    if (component == "hash") return base->hash().empty() ? "" : std::string(base->hash().substr(1));
  }
  return "*";
}

struct PatternCase {
  std::size_t index;
  json data;
};

std::vector<PatternCase> pattern_cases() {
  std::vector<PatternCase> cases;
  const json all = test::load_test_json("urlpatterntestdata.json");
  for (std::size_t i = 0; i < all.size(); ++i) cases.push_back({i, all[i]});
  return cases;
}

class UrlPatternTestData : public ::testing::TestWithParam<PatternCase> {};

TEST_P(UrlPatternTestData, MatchesAsTheStandardSays) {
  const json& entry = GetParam().data;
  SCOPED_TRACE("pattern: " + entry["pattern"].dump() + "  inputs: " + entry.value("inputs", json::array()).dump());
  auto pattern = construct(entry["pattern"]);
  if (entry.contains("expected_obj") && entry["expected_obj"] == "error") {
    EXPECT_FALSE(pattern.has_value()) << "the pattern compiles";
    return;
  }
  ASSERT_TRUE(pattern.has_value()) << pattern.error().message;

  for (const char* component : kComponents) {
    const auto expected = expected_pattern_string(entry, component);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(pattern_string(*pattern, component), *expected) << "component " << component;
  }
  if (!entry.contains("inputs")) return;

  const PatternInput input = input_of(entry["inputs"]);
  const json& expected_match = entry["expected_match"];
  const auto tested = pattern->test(input);
  const auto result = pattern->exec(input);
  if (expected_match == "error") {
    EXPECT_FALSE(tested.has_value());
    EXPECT_FALSE(result.has_value());
    return;
  }
  ASSERT_TRUE(tested.has_value()) << tested.error().message;
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_EQ(*tested, expected_match.is_object());
  // The string form of test() agrees.
  if (input.url && !input.base_url) {
    EXPECT_EQ(pattern->test(*input.url), expected_match.is_object());
  }
  if (!expected_match.is_object()) {
    EXPECT_FALSE(result->has_value());
    return;
  }
  ASSERT_TRUE(result->has_value());
  const UrlPatternResult& match = **result;

  const json expected_inputs = expected_match.contains("inputs") ? expected_match["inputs"] : entry["inputs"];
  const json given_inputs = expected_inputs.empty() ? json::array({json::object()}) : expected_inputs;
  ASSERT_EQ(match.inputs.size(), given_inputs.size());
  for (std::size_t i = 0; i < match.inputs.size(); ++i) {
    if (given_inputs[i].is_string()) {
      ASSERT_TRUE(std::holds_alternative<std::string>(match.inputs[i]));
      EXPECT_EQ(std::get<std::string>(match.inputs[i]), given_inputs[i].get<std::string>());
    } else {
      ASSERT_TRUE(std::holds_alternative<UrlPatternInit>(match.inputs[i]));
      UrlPatternInit got = std::get<UrlPatternInit>(match.inputs[i]);
      const UrlPatternInit want = init_of(given_inputs[i]);
      for (const char* component : kComponents) {
        EXPECT_EQ(*member(got, component), *member(const_cast<UrlPatternInit&>(want), component)) << component;
      }
    }
  }

  const auto empty = entry.value("exactly_empty_components", json::array());
  for (const char* component : kComponents) {
    json want;
    if (expected_match.contains(component)) {
      want = expected_match[component];
    } else {
      want = {{"input", ""}, {"groups", json::object()}};
      if (std::find(empty.begin(), empty.end(), component) == empty.end()) want["groups"]["0"] = "";
    }
    const ComponentResult& got = component_of(match, component);
    EXPECT_EQ(got.input, want["input"].get<std::string>()) << "input of " << component;
    json got_groups = json::object();
    for (const auto& [name, value] : got.groups) got_groups[name] = value ? json(*value) : json(nullptr);
    EXPECT_EQ(got_groups, want["groups"]) << "groups of " << component;
  }
}

INSTANTIATE_TEST_SUITE_P(Conformance, UrlPatternTestData, ::testing::ValuesIn(pattern_cases()),
                         [](const ::testing::TestParamInfo<PatternCase>& param_info) {
                           return "case" + std::to_string(param_info.param.index);
                         });

}  // namespace
}  // namespace weburl
