// Every case of urltestdata.json (web-platform-tests) through the parser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_data.h"
#include "weburl/url.h"

namespace weburl {
namespace {

struct UrlCase {
  std::size_t index;
  nlohmann::json data;
};

std::vector<UrlCase> url_cases() {
  std::vector<UrlCase> cases;
  const nlohmann::json all = test::load_test_json("urltestdata.json");
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].is_object()) cases.push_back({i, all[i]});
  }
  return cases;
}

class UrlTestData : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlTestData, ParsesAsTheStandardSays) {
  const nlohmann::json& c = GetParam().data;
  const std::string input = c["input"].get<std::string>();
  SCOPED_TRACE("input: " + input + (c["base"].is_string() ? "  base: " + c["base"].get<std::string>() : ""));
  const test::ExactBuffer input_buffer(input);

  std::optional<Url> base;
  if (c["base"].is_string()) {
    const test::ExactBuffer base_buffer(c["base"].get<std::string>());
    auto parsed_base = parse(base_buffer.view());
    if (!parsed_base) {
      EXPECT_TRUE(c.value("failure", false)) << "base does not parse: " << parsed_base.error().message;
      return;
    }
    base = std::move(*parsed_base);
  }
  const auto url = parse(input_buffer.view(), base ? &*base : nullptr);
  if (c.value("failure", false)) {
    EXPECT_FALSE(url.has_value()) << "parsed as " << (url ? std::string(url->href()) : "");
    if (c.contains("relativeTo") && base) {
      EXPECT_FALSE(parse(input_buffer.view()).has_value());
    }
    return;
  }
  ASSERT_TRUE(url.has_value()) << url.error().message;
  EXPECT_EQ(url->href(), c["href"].get<std::string>());
  EXPECT_EQ(url->protocol(), c["protocol"].get<std::string>());
  EXPECT_EQ(url->username(), c["username"].get<std::string>());
  EXPECT_EQ(url->password(), c["password"].get<std::string>());
  EXPECT_EQ(url->host(), c["host"].get<std::string>());
  EXPECT_EQ(url->hostname(), c["hostname"].get<std::string>());
  EXPECT_EQ(url->port(), c["port"].get<std::string>());
  EXPECT_EQ(url->pathname(), c["pathname"].get<std::string>());
  EXPECT_EQ(url->search(), c["search"].get<std::string>());
  EXPECT_EQ(url->hash(), c["hash"].get<std::string>());
  if (c.contains("origin")) {
    EXPECT_EQ(url->origin(), c["origin"].get<std::string>());
  }

  // Parsing the serialization gives it back.
  const test::ExactBuffer href_buffer(url->href());
  const auto reparsed = parse(href_buffer.view());
  ASSERT_TRUE(reparsed.has_value()) << reparsed.error().message;
  EXPECT_EQ(reparsed->href(), url->href());
}

INSTANTIATE_TEST_SUITE_P(Conformance, UrlTestData, ::testing::ValuesIn(url_cases()),
                         [](const ::testing::TestParamInfo<UrlCase>& param_info) {
                           return "case" + std::to_string(param_info.param.index);
                         });

}  // namespace
}  // namespace weburl
