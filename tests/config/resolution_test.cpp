// The error paths of resolving a grant: with broken data the application ends at start-up, so
// every kind of broken datum must be noticed rather than resolve to a partial table.
#include <gtest/gtest.h>

#include <string>

#include "access_grant.h"
#include "manifests.h"
#include "remote_pattern.h"

namespace {

using config::detail::AccessGrant;
using config::detail::build_manifests;
using config::detail::resolve_access_grant;

// Baseline that resolves: one window, local callers, one remote origin and one permission. The
// tests spoil or replace parts of it, so a failure points at the part they touched.
AccessGrant small_grant() {
  AccessGrant grant;
  grant.windows = {"main"};
  grant.local = true;
  grant.remote_origins = {"https://example.test"};
  grant.permissions = {"allow-tts-speak"};
  return grant;
}

TEST(GrantResolution, BrokenDataIsAnError) {
  struct Case {
    const char* what;
    void (*spoil)(AccessGrant&);
  };
  // Each entry appends one bad value beside the good ones, so a resolver that skipped what it
  // could not resolve would still return a table and fail here.
  const Case cases[] = {
      {"unknown permission", [](AccessGrant& g) { g.permissions.push_back("allow-not-a-command"); }},
      {"unknown manifest", [](AccessGrant& g) { g.permissions.push_back("core:nothing:default"); }},
      {"window glob", [](AccessGrant& g) { g.windows.push_back("main[0]"); }},
      {"webview glob", [](AccessGrant& g) { g.webviews.push_back("a?"); }},
      {"origin", [](AccessGrant& g) { g.remote_origins.push_back("https://exa mple.test:99999"); }},
  };
  for (const Case& c : cases) {
    AccessGrant grant = small_grant();
    c.spoil(grant);
    EXPECT_FALSE(resolve_access_grant(grant, build_manifests())) << c.what;
  }
  // Without this check the loop could pass merely because the baseline itself did not resolve.
  ASSERT_TRUE(resolve_access_grant(small_grant(), build_manifests()));
}

TEST(GrantResolution, CyclicSetsAreAnError) {
  auto manifests = build_manifests();
  auto& core = manifests.at("core");
  // The set's only member is the set itself, named through its manifest: core:loop expands to
  // core:loop again, so plain recursion would never end.
  core.sets["loop"] = config::PermissionSet{"loop", "", {"core:loop"}};
  AccessGrant grant = small_grant();
  grant.permissions = {"core:loop"};
  EXPECT_FALSE(resolve_access_grant(grant, manifests));
}

TEST(GrantResolution, DenyPermissionsFillTheDeniedTable) {
  AccessGrant grant = small_grant();
  grant.permissions = {"allow-tts-speak", "deny-tts-speak", "core:window:deny-close"};
  auto resolved = resolve_access_grant(grant, build_manifests());
  ASSERT_TRUE(resolved);
  // A denial does not cancel the grant of the same command: tts_speak stands in both tables,
  // giving one allowed and two denied names.
  EXPECT_EQ(resolved->allowed.size(), 1u);
  ASSERT_EQ(resolved->denied.size(), 2u);
  EXPECT_TRUE(resolved->denied.contains("tts_speak"));
  EXPECT_TRUE(resolved->denied.contains("plugin:window|close"));
}

TEST(GrantResolution, OneCompiledPatternServesEveryNameOfAnOrigin) {
  AccessGrant grant = small_grant();
  grant.permissions = {"allow-tts-speak", "allow-tts-stop"};
  auto resolved = resolve_access_grant(grant, build_manifests());
  ASSERT_TRUE(resolved);
  // small_grant admits local callers and one origin, so index 1 is read as the remote one;
  // std::get throws if that entry holds another kind of caller.
  const auto& a = std::get<config::RemoteCaller>(resolved->allowed.at("tts_speak")[1].caller);
  const auto& b = std::get<config::RemoteCaller>(resolved->allowed.at("tts_stop")[1].caller);
  EXPECT_EQ(a.pattern, b.pattern);
}

TEST(RemotePattern, AnOriginAdmitsEveryPathQueryAndFragmentOfItsHost) {
  auto pattern = config::detail::make_remote_pattern("https://app.example.test");
  ASSERT_TRUE(pattern) << pattern.error();
  EXPECT_EQ(pattern->protocol(), "https");
  EXPECT_EQ(pattern->hostname(), "app.example.test");
  EXPECT_EQ(pattern->pathname(), "*");
  EXPECT_EQ(pattern->search(), "*");
  EXPECT_EQ(pattern->hash(), "*");

  auto with_slash = config::detail::make_remote_pattern("https://app.example.test/");
  ASSERT_TRUE(with_slash);
  // A lone slash still counts as a bare origin; keeping it as the path would admit the root page
  // only.
  EXPECT_EQ(with_slash->pathname(), "*");

  // A path of its own is kept: only an origin widens to the whole host.
  auto with_path = config::detail::make_remote_pattern("https://app.example.test/panel");
  ASSERT_TRUE(with_path);
  EXPECT_EQ(with_path->pathname(), "/panel");
  // A fixed path still leaves the query open.
  EXPECT_EQ(with_path->search(), "*");
}

}  // namespace
