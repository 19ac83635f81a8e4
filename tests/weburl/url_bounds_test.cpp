// The refusals at the bounds of what a URL can hold, against the library built with small
// bounds: a URL of at most 4,096 bytes, ICU counts of at most 600 (weburl_small_bounds). The
// product's bounds are 2^32 - 1 bytes and 2^31 - 1 code units; the rules are the same.
#include <gtest/gtest.h>

#include <string>

#include "weburl/url.h"
#include "weburl/urlpattern.h"

namespace weburl {
namespace {

constexpr std::size_t kMaxUrl = 4096;

std::string repeat(char c, std::size_t times) { return std::string(times, c); }

struct BoundCase {
  const char* what;
  std::string input;
  std::string base;  // "" for none
  std::size_t href_size;  // 0 for failure
  const char* error = "too-long";

  friend void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.what; }
};

std::vector<BoundCase> bound_cases() {
  const std::string base = "http://h/" + repeat('b', 3000);
  return {
      {"an input that fills the bound", "http://h/" + repeat('a', kMaxUrl - 9), "", kMaxUrl},
      {"one byte more", "http://h/" + repeat('a', kMaxUrl - 8), "", 0},
      {"leading and trailing spaces are not the input's", "  http://h/" + repeat('a', kMaxUrl - 9) + " \n", "", kMaxUrl},
      {"a query and fragment past the bound", "http://h/?" + repeat('q', kMaxUrl) + "#f", "", 0},
      // Percent-encoding makes the output three times the input.
      {"a path encoded up to the bound", "http://h/" + repeat(' ', (kMaxUrl - 10) / 3) + "x", "", kMaxUrl},
      {"a path encoded past the bound", "http://h/" + repeat(' ', (kMaxUrl - 10) / 3 + 1) + "x", "", 0},
      {"a userinfo encoded past the bound", "http://" + repeat('^', kMaxUrl / 3) + "@h/", "", 0},
      {"an opaque path encoded past the bound", "x:" + repeat('\x7f', kMaxUrl / 3), "", 0},
      // A relative URL takes the base's components.
      {"a base's path and a query up to the bound", "?" + repeat('q', kMaxUrl - 3009 - 1), base, kMaxUrl},
      {"a base's path and a query past the bound", "?" + repeat('q', kMaxUrl - 3009), base, 0},
      {"a base's path and a fragment past the bound", "#" + repeat('f', kMaxUrl - 3009), base, 0},
      {"a relative path past the bound with the base's host", repeat('p', kMaxUrl - 8), base, 0},
      // ICU counts at most 600 here: the host is refused when it or ToASCII's output passes that.
      {"a host ICU counts", "http://\xC3\xA9" + repeat('a', 500) + "/", "", 7 + 4 + 505 + 1},
      {"a host longer than ICU counts", "http://\xC3\xA9" + repeat('a', 700) + "/", "", 0, "domain-to-ASCII"},
      {"a host whose ToASCII passes what ICU counts", "http://\xC3\xA9" + repeat('a', 597) + "/", "", 0,
       "domain-to-ASCII"},
      {"an ASCII host does not go to ICU", "http://" + repeat('A', 3000) + "/", "", 7 + 3000 + 1},
  };
}

class UrlBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(UrlBound, IsAFailureNeverACutUrl) {
  const BoundCase& c = GetParam();
  std::optional<Url> base;
  if (!c.base.empty()) base = *parse(c.base);
  const auto url = parse(c.input, base ? &*base : nullptr);
  if (c.href_size == 0) {
    ASSERT_FALSE(url.has_value()) << url->href().size();
    EXPECT_EQ(url.error().message, c.error);
    return;
  }
  ASSERT_TRUE(url.has_value()) << url.error().message;
  EXPECT_EQ(url->href().size(), c.href_size);
  EXPECT_EQ(parse(url->href())->href(), url->href());
}

INSTANTIATE_TEST_SUITE_P(Bounds, UrlBound, ::testing::ValuesIn(bound_cases()),
                         [](const ::testing::TestParamInfo<BoundCase>& param_info) {
                           return "case" + std::to_string(param_info.index);
                         });

TEST(UrlBound, AHostIsRefusedPastTheBound) {
  EXPECT_TRUE(parse_host(repeat('a', kMaxUrl), false).has_value());
  const auto host = parse_host(repeat('a', kMaxUrl + 1), false);
  ASSERT_FALSE(host.has_value());
  EXPECT_EQ(host.error().message, "too-long");
}

TEST(UrlBound, ASetterPastTheBoundLeavesTheUrlAsItWas) {
  auto url = parse("http://h/" + repeat('p', 4000) + "?q#f");
  ASSERT_TRUE(url.has_value());
  const std::string before(url->href());
  // 4,009 bytes before the query; the fragment "#f" stays after it.
  EXPECT_FALSE(url->set_search(repeat('q', kMaxUrl - 4009 - 2)));
  EXPECT_FALSE(url->set_search(repeat(' ', 30)));  // "%20" each
  EXPECT_FALSE(url->set_hash(repeat('h', kMaxUrl - 4011)));
  EXPECT_EQ(url->href(), before);
  EXPECT_TRUE(url->set_search("?" + repeat('q', kMaxUrl - 4009 - 3)));
  EXPECT_EQ(url->href().size(), kMaxUrl);
  EXPECT_EQ(url->hash(), "#f");
  EXPECT_TRUE(url->set_hash(""));
  // Tabs and newlines are left out of the fragment, and so out of its size.
  EXPECT_TRUE(url->set_hash("\t" + repeat('h', kMaxUrl - url->href().size() - 1) + "\n"));
  EXPECT_EQ(url->href().size(), kMaxUrl);
  EXPECT_EQ(parse(url->href())->href(), url->href());
}

TEST(UrlBound, APatternComponentPastTheBoundIsAnError) {
  UrlPatternInit init;
  init.pathname = "/" + repeat('p', kMaxUrl);
  EXPECT_FALSE(UrlPattern::create(init).has_value());
  init.pathname = "/" + repeat('p', 100);
  EXPECT_TRUE(UrlPattern::create(init).has_value());
}

}  // namespace
}  // namespace weburl
