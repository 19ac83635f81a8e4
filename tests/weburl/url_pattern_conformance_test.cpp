// Every case of urlpatterntestdata.json (web-platform-tests) through the matcher, checked the
// way the web-platform-tests harness checks them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "conformance_json.h"
#include "test_data.h"
#include "weburl/urlpattern.h"

namespace weburl {
namespace {

using nlohmann::json;
using test::construct_pattern;
using test::init_of;
using test::kPatternComponents;

// Turns each entry of the JSON data into one parameterized test: compile the pattern, compare its
// component strings, run test() and exec() on the inputs, compare the match. Entries leave out
// expectations that follow from the pattern, so this helper derives a component's string in order
// of precedence: explicit expectation, exactly empty, the dictionary's own text, then wildcard or
// base URL. The test body moves from compile error to match error to no match to full result, and
// returns at each of these outcomes because the later checks dereference a value that it lacks.
std::optional<std::string> expected_pattern_string(const json& entry, const std::string& component) {
  const json& pattern = entry["pattern"];
  if (entry.contains("expected_obj") && entry["expected_obj"].is_object() && entry["expected_obj"].contains(component)) {
    return entry["expected_obj"][component].get<std::string>();
  }
  // For each component, the dictionary members whose presence stops it from inheriting from the
  // base URL. With a base URL and pathname "/a", hostname is still inherited, but search is
  // expected to be "*" because pathname is in its row. A component without a row makes at() throw.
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
    // Only a string in second place counts as a base URL; an options object there leaves base_url
    // unset.
    base_url = pattern[1].get<std::string>();
  }
  const auto empty = entry.value("exactly_empty_components", json::array());
  // Must come before the fallbacks: the next check skips an empty dictionary member, which would
  // then end up as "*" or as the base URL's value.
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
  // Username and password are not inherited, so they fall through to "*" even with a base URL.
  if (base_url && component != "username" && component != "password") {
    const auto base = parse(*base_url);
    if (!base) return std::nullopt;
    // Pattern strings carry no delimiters: scheme() gives "https" where protocol() gives "https:",
    // and a search of "?q=1" is expected as "q=1".
    if (component == "protocol") return std::string(base->scheme());
    if (component == "hostname") return std::string(base->hostname());
    if (component == "port") return std::string(base->port());
    if (component == "pathname") return std::string(base->pathname());
    if (component == "search") return base->search().empty() ? "" : std::string(base->search().substr(1));
    if (component == "hash") return base->hash().empty() ? "" : std::string(base->hash().substr(1));
  }
  return "*";
}

// The index is the entry's position in the JSON array and becomes the test's name, so a failing
// "case12" leads straight to element 12, counted from 0.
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
  // Attached to every failure reported below, since the case number alone does not show the
  // pattern.
  SCOPED_TRACE("pattern: " + entry["pattern"].dump() + "  inputs: " + entry.value("inputs", json::array()).dump());
  auto pattern = construct_pattern(entry["pattern"]);
  // expected_obj is either an object of component strings or the string "error"; in the error case
  // there is no pattern to read, so the test ends here.
  if (entry.contains("expected_obj") && entry["expected_obj"] == "error") {
    EXPECT_FALSE(pattern.has_value()) << "the pattern compiles";
    return;
  }
  ASSERT_TRUE(pattern.has_value()) << pattern.error().message;

  for (const char* component : kPatternComponents) {
    const auto expected = expected_pattern_string(entry, component);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(test::pattern_component(*pattern, component), *expected) << "component " << component;
  }
  if (!entry.contains("inputs")) return;

  const PatternInput input = test::pattern_input_of(entry["inputs"]);
  const json& expected_match = entry["expected_match"];
  // Both calls get the same input, so test() is held to the same outcome as exec().
  const auto tested = pattern->test(input);
  const auto result = pattern->exec(input);
  // "error" means the call itself must fail, which differs from null, where the call succeeds and
  // finds no match.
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
    // This overload takes the URL alone and returns a plain bool, so it is compared only when the
    // input is a string without a base, and after the error cases have returned.
    EXPECT_EQ(pattern->test(*input.url), expected_match.is_object());
  }
  if (!expected_match.is_object()) {
    EXPECT_FALSE(result->has_value());
    return;
  }
  ASSERT_TRUE(result->has_value());
  // The first dereference opens the expected, the second the optional inside it; both were
  // asserted above.
  const UrlPatternResult& match = **result;

  const json expected_inputs = expected_match.contains("inputs") ? expected_match["inputs"] : entry["inputs"];
  // An empty inputs list stands for one empty dictionary, so [] is compared as [{}] and
  // match.inputs must hold one element.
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
      for (const char* component : kPatternComponents) {
        UrlPatternInit want_copy = want;
        EXPECT_EQ(*test::init_member(got, component), *test::init_member(want_copy, component)) << component;
      }
    }
  }

  const auto empty = entry.value("exactly_empty_components", json::array());
  for (const char* component : kPatternComponents) {
    json want;
    if (expected_match.contains(component)) {
      want = expected_match[component];
    } else {
      // A component absent from the expected match has matched the empty string. As a "*" wildcard
      // it still captures that as group "0", giving {"0": ""}; a component listed as exactly empty
      // has no wildcard and so no groups.
      want = {{"input", ""}, {"groups", json::object()}};
      if (std::find(empty.begin(), empty.end(), component) == empty.end()) want["groups"]["0"] = "";
    }
    const ComponentResult& got = test::result_component(match, component);
    EXPECT_EQ(got.input, want["input"].get<std::string>()) << "input of " << component;
    EXPECT_EQ(test::groups_to_json(got), want["groups"]) << "groups of " << component;
  }
}

INSTANTIATE_TEST_SUITE_P(Conformance, UrlPatternTestData, ::testing::ValuesIn(pattern_cases()),
                         [](const ::testing::TestParamInfo<PatternCase>& param_info) {
                           // GoogleTest needs unique names made of letters and digits, which the
                           // index provides and the pattern text would not.
                           return "case" + std::to_string(param_info.param.index);
                         });

}  // namespace
}  // namespace weburl
