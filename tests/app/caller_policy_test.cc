/*
 * Checks two decisions that depend on which page is asking: whether a caller counts as the app's
 * own page, and whether a page may have a permission. Each test is a table of inputs with the
 * expected answer, and every refusal differs from an accepted row in a detail such as label,
 * scheme or host.
 */
#include <gtest/gtest.h>

#include "commands/own_page.h"
#include "setup/webview_policy.h"

namespace telmi {
namespace {

// Gives the parsed address or the parser's message as the error, which is the type is_own_page
// takes for the current page.
telmi::expected<weburl::Url, std::string> address(std::string_view text) {
  auto parsed = weburl::parse(text);
  if (!parsed) return telmi::unexpected(parsed.error().message);
  return std::move(*parsed);
}

TEST(OwnPageCaller, IsTheMainWebviewOnAnHttpsPageOfThePanelHost) {
  struct Case {
    std::string_view label;
    telmi::expected<weburl::Url, std::string> current;
    bool expected;
  };
  // The label must match to the byte, so "Main" and "main " are refused. The port does not matter,
  // and the host matches in any letter case. Host text that merely stands in the path of another
  // host does not count.
  const Case cases[] = {
      {"main", address("https://app.telmi.test/app/marovi"), true},
      {"main", address("https://app.telmi.test:8443/api/sso/session?ticket=x"), true},
      {"main", address("https://APP.telmi.test/"), true},
      {"telmi-vorta-1", address("https://app.telmi.test/app/marovi"), false},
      {"Main", address("https://app.telmi.test/"), false},
      {"main ", address("https://app.telmi.test/"), false},
      {"main", address("http://app.telmi.test/"), false},
      {"main", address("https://play.telmi.test/"), false},
      {"main", address("https://evil.example/app.telmi.test"), false},
      {"main", address("telmi://localhost/index.html"), false},
      {"main", telmi::unexpected(std::string("no address")), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_own_page(c.label, c.current), c.expected)
        << c.label << " " << (c.current ? std::string(c.current->href()) : c.current.error());
  }
}

TEST(PermissionPolicy, AllowsLocationAndMediaOnlyOnTheStartHost) {
  struct Case {
    std::optional<std::string_view> page;
    std::optional<std::string_view> allowed;
    PermissionKind kind;
    bool expected;
  };
  const std::string_view host = "app.telmi.test";
  // Unlike the own-page rule, plain http and any port shown here pass, because the host decides. A
  // subdomain is another host, and a missing page, a missing allowed host or a page without a
  // usable host is refused even for a permitted kind.
  const Case cases[] = {
      {"https://app.telmi.test/app/marovi", host, PermissionKind::Geolocation, true},
      {"https://app.telmi.test/", host, PermissionKind::UserMedia, true},
      {"http://app.telmi.test:8080/", host, PermissionKind::Geolocation, true},
      {"https://APP.TELMI.TEST/", host, PermissionKind::Geolocation, true},
      {"https://app.telmi.test/", host, PermissionKind::Other, false},
      {"https://play.telmi.test/", host, PermissionKind::Geolocation, false},
      {"https://sub.app.telmi.test/", host, PermissionKind::UserMedia, false},
      {"about:blank", host, PermissionKind::Geolocation, false},
      {"not an address", host, PermissionKind::Geolocation, false},
      {std::nullopt, host, PermissionKind::Geolocation, false},
      {"https://app.telmi.test/", std::nullopt, PermissionKind::Geolocation, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(permission_allowed(c.page, c.allowed, c.kind), c.expected) << c.page.value_or("<none>");
  }
}

}  // namespace
}  // namespace telmi
