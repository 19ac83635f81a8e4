// What the application leans on beyond the conformance data: hosts compared in the parser's
// normal form, default ports, the failure text, and the remote-caller patterns.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "weburl/url.h"
#include "weburl/urlpattern.h"

namespace weburl {
namespace {

struct HostCase {
  const char* input;
  const char* hostname;
};

class HostAfterParsing : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostAfterParsing, IsWrittenInNormalForm) {
  const auto url = parse(GetParam().input);
  ASSERT_TRUE(url.has_value()) << url.error().message;
  EXPECT_EQ(url->hostname(), GetParam().hostname);
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostAfterParsing,
                         ::testing::Values(HostCase{"https://APP.Telmi.IO/x", "app.telmi.io"},
                                           HostCase{"https://%61pp.telmi.io/", "app.telmi.io"},
                                           HostCase{"https://münchen.de/", "xn--mnchen-3ya.de"},
                                           HostCase{"https://MÜNCHEN.DE/", "xn--mnchen-3ya.de"},
                                           HostCase{"https://ｅｘａｍｐｌｅ.com/", "example.com"},
                                           HostCase{"https://faß.de/", "xn--fa-hia.de"},
                                           // A trailing dot stays: the host differs from the one without.
                                           HostCase{"https://app.telmi.io./", "app.telmi.io."},
                                           HostCase{"https://0x7f.1/", "127.0.0.1"},
                                           HostCase{"https://[0:0::1]/", "[::1]"}));

TEST(UrlParse, HostsCompareEqualOnlyInTheSameNormalForm) {
  const auto typed = parse("https://App.Telmi.io/app/marovi");
  const auto builtin = parse("https://app.telmi.io");
  const auto dotted = parse("https://app.telmi.io./");
  ASSERT_TRUE(typed && builtin && dotted);
  EXPECT_EQ(typed->hostname(), builtin->hostname());
  EXPECT_NE(dotted->hostname(), builtin->hostname());
  EXPECT_EQ(builtin->href(), "https://app.telmi.io/");
}

TEST(UrlParse, DefaultPortIsDropped) {
  const auto https = parse("https://app.telmi.io:443/a");
  ASSERT_TRUE(https.has_value());
  EXPECT_EQ(https->href(), "https://app.telmi.io/a");
  EXPECT_EQ(https->port(), "");
  EXPECT_EQ(https->host(), "app.telmi.io");
  EXPECT_FALSE(https->port_number().has_value());
  EXPECT_EQ(https->origin(), "https://app.telmi.io");

  const auto other = parse("https://app.telmi.io:0443/a");
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(other->href(), "https://app.telmi.io/a");

  const auto http_port_on_https = parse("https://app.telmi.io:80/");
  ASSERT_TRUE(http_port_on_https.has_value());
  EXPECT_EQ(http_port_on_https->port(), "80");
  EXPECT_EQ(http_port_on_https->port_number(), 80);
  EXPECT_EQ(http_port_on_https->origin(), "https://app.telmi.io:80");
}

TEST(UrlParse, FailureNamesTheValidationError) {
  const struct {
    const char* input;
    const char* error;
  } cases[] = {
      {"app.telmi.io", "missing-scheme-non-relative-URL"},
      {"https://", "host-missing"},
      {"https://app.telmi.io:99999/", "port-out-of-range"},
      {"https://app.telmi.io:8o/", "port-invalid"},
      {"https://exa%20mple.com/", "domain-invalid-code-point"},
      {"https://[::1/", "IPv6-unclosed"},
      {"https://1.2.3.256/", "IPv4-out-of-range-part"},
  };
  for (const auto& c : cases) {
    const auto url = parse(c.input);
    ASSERT_FALSE(url.has_value()) << c.input;
    EXPECT_EQ(url.error().message, c.error) << c.input;
  }
  const auto bad_base = parse("x", std::string_view("not a base"));
  ASSERT_FALSE(bad_base.has_value());
}

TEST(UrlParse, SettersReencodeTheirComponent) {
  auto url = parse("https://app.telmi.io/a?x#y");
  ASSERT_TRUE(url.has_value());
  url->set_search("q=a b");
  EXPECT_EQ(url->href(), "https://app.telmi.io/a?q=a%20b#y");
  url->set_hash("");
  EXPECT_EQ(url->href(), "https://app.telmi.io/a?q=a%20b");
  url->set_search("");
  EXPECT_EQ(url->href(), "https://app.telmi.io/a");
  EXPECT_EQ(parse(url->href())->href(), url->href());
}

// The remote-caller pattern of an origin text: parsed as a constructor string, with an absent or
// empty search and hash and an absent, empty or "/" pathname widened to "*".
UrlPattern remote_pattern(std::string_view origin) {
  auto init = parse_constructor_string(origin);
  EXPECT_TRUE(init.has_value());
  if (!init->search || init->search->empty()) init->search = "*";
  if (!init->hash || init->hash->empty()) init->hash = "*";
  if (!init->pathname || init->pathname->empty() || *init->pathname == "/") init->pathname = "*";
  auto pattern = UrlPattern::create(*init);
  EXPECT_TRUE(pattern.has_value()) << pattern.error().message;
  return std::move(*pattern);
}

struct AdmissionCase {
  const char* origin;
  const char* address;
  bool admitted;
};

class RemotePattern : public ::testing::TestWithParam<AdmissionCase> {};

TEST_P(RemotePattern, AdmitsExactlyItsAddresses) {
  const UrlPattern pattern = remote_pattern(GetParam().origin);
  const auto url = parse(GetParam().address);
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(pattern.test(*url), GetParam().admitted);
  EXPECT_EQ(pattern.test(GetParam().address), GetParam().admitted);
}

INSTANTIATE_TEST_SUITE_P(
    Origins, RemotePattern,
    ::testing::Values(AdmissionCase{"https://app.telmi.io", "https://app.telmi.io/", true},
                      AdmissionCase{"https://app.telmi.io", "https://app.telmi.io/app/marovi?tab=1#top", true},
                      AdmissionCase{"https://app.telmi.io", "https://APP.telmi.io:443/x", true},
                      AdmissionCase{"https://app.telmi.io", "http://app.telmi.io/", false},
                      AdmissionCase{"https://app.telmi.io", "https://app.telmi.io:8443/", false},
                      AdmissionCase{"https://app.telmi.io", "https://play.telmi.io/", false},
                      AdmissionCase{"https://app.telmi.io", "https://app.telmi.io.evil.example/", false},
                      AdmissionCase{"https://*.telmi.io", "https://app.telmi.io/any/path?q#h", true},
                      AdmissionCase{"https://*.telmi.io", "https://a.b.telmi.io/", true},
                      AdmissionCase{"https://*.telmi.io", "https://telmi.io/", false},
                      AdmissionCase{"https://*.telmi.io", "http://app.telmi.io/", false},
                      AdmissionCase{"https://*.telmi.io", "https://apptelmi.io/", false},
                      AdmissionCase{"https://*.telmi.io", "https://app.telmi.io.evil.example/", false},
                      AdmissionCase{"https://*.telmi.io", "wss://app.telmi.io/", false}));

TEST(UrlPatternCreate, RejectsWhatDoesNotCompile) {
  EXPECT_FALSE(UrlPattern::create("/relative/only").has_value());
  EXPECT_FALSE(UrlPattern::create("https://app.telmi.io/(unclosed").has_value());
  EXPECT_FALSE(UrlPattern::create("https://app.telmi.io/:id(\\H)").has_value());
  // Escapes whose digits are not hex, or too many, are errors rather than an exception.
  for (const char* group : {"(\\u{zz})", "(\\u{g1})", "(\\u{111111111111111111111})"}) {
    const auto pattern = UrlPattern::create(std::string("https://app.telmi.io/") + group);
    ASSERT_FALSE(pattern.has_value()) << group;
    EXPECT_NE(pattern.error().message.find("\\u{...} escape"), std::string::npos) << pattern.error().message;
  }
  EXPECT_TRUE(UrlPattern::create("https://app.telmi.io/(\\u{0000041})").has_value());
  EXPECT_TRUE(UrlPattern::create("/relative/only", "https://app.telmi.io").has_value());
}

TEST(UrlPatternExec, ReportsNamedAndNumberedGroups) {
  auto pattern = UrlPattern::create("https://:sub.telmi.io/app/:page(\\d+)/*");
  ASSERT_TRUE(pattern.has_value());
  PatternInput input;
  input.url = "https://app.telmi.io/app/42/a/b";
  const auto result = pattern->exec(input);
  ASSERT_TRUE(result.has_value() && result->has_value());
  const UrlPatternResult& match = **result;
  ASSERT_EQ(match.hostname.groups.size(), 1u);
  EXPECT_EQ(match.hostname.groups[0].first, "sub");
  EXPECT_EQ(match.hostname.groups[0].second, "app");
  ASSERT_EQ(match.pathname.groups.size(), 2u);
  EXPECT_EQ(match.pathname.groups[0], (std::pair<std::string, std::optional<std::string>>{"page", "42"}));
  EXPECT_EQ(match.pathname.groups[1], (std::pair<std::string, std::optional<std::string>>{"0", "a/b"}));
  EXPECT_TRUE(pattern->has_regexp_groups());
}

TEST(UrlPatternTest, OnePatternServesManyThreads) {
  const UrlPattern pattern = remote_pattern("https://*.telmi.io");
  auto custom = UrlPattern::create("https://app.telmi.io/:id(\\d+)");
  ASSERT_TRUE(custom.has_value());
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        const std::string id = std::to_string(i);
        if (!pattern.test("https://h" + id + ".telmi.io/")) ++failures[static_cast<std::size_t>(t)];
        if (!custom->test("https://app.telmi.io/" + id)) ++failures[static_cast<std::size_t>(t)];
        if (custom->test("https://app.telmi.io/x" + id)) ++failures[static_cast<std::size_t>(t)];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace weburl
