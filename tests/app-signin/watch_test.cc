/*
 * Hands act_on_signout_marker a fake webview that records every call as text, and captures stderr
 * around it. A test can then compare the order of the calls, the log line, the stored marker and
 * the returned go-on flag.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "signin/signout_watch.h"

namespace {

constexpr const char* kLine =
    "[telmi-signin] signed out elsewhere: clearing this app's cookies and showing the sign-in wall\n";

struct FakeWebview {
  std::vector<std::string> calls;
  bool navigation_accepted = true;
  bool answers = true;

  // The callbacks hold a pointer to this object, so the view must not outlive it. They read the
  // flags when called, not when the view is built.
  telmi::WatchedWebview view() {
    return telmi::WatchedWebview{
        .clear_website_data = [this] { calls.push_back("clear"); },
        .navigate =
            [this](const weburl::Url& url) {
              calls.push_back("navigate " + std::string(url.href()));
              return navigation_accepted;
            },
        .answers =
            [this] {
              calls.push_back("address");
              return answers;
            },
    };
  }
};

struct Check {
  bool go_on;
  std::string log;
};

// last_seen is passed by reference so that a test can see the stored marker and carry it into a
// second round.
Check check(FakeWebview& webview, std::int64_t marker, std::atomic<std::int64_t>& last_seen,
            const char* start = "https://app.telmi.test/app/marovi?x=1") {
  testing::internal::CaptureStderr();
  const bool go_on = telmi::act_on_signout_marker(marker, last_seen, start, webview.view());
  return Check{go_on, testing::internal::GetCapturedStderr()};
}

using Calls = std::vector<std::string>;

TEST(SignoutWatch, AMarkerThatDoesNotRiseOnlyAsksWhetherTheWebviewIsThere) {
  for (const std::int64_t marker : {std::int64_t{1000}, std::int64_t{999}, std::int64_t{0}, std::int64_t{-5}}) {
    std::atomic<std::int64_t> last_seen{1000};
    FakeWebview webview;
    webview.answers = marker != 0;  // a gone webview ends the watch
    const Check result = check(webview, marker, last_seen);
    EXPECT_EQ(result.go_on, marker != 0);
    EXPECT_EQ(result.log, "");
    EXPECT_EQ(webview.calls, Calls{"address"});
    EXPECT_EQ(last_seen.load(), 1000);
  }
}

TEST(SignoutWatch, ANewerMarkerClearsThenShowsTheStartAddressOnce) {
  std::atomic<std::int64_t> last_seen{1000};
  FakeWebview webview;
  Check result = check(webview, 1001, last_seen);
  EXPECT_TRUE(result.go_on);
  EXPECT_EQ(result.log, kLine);
  EXPECT_EQ(webview.calls, (Calls{"clear", "navigate https://app.telmi.test/app/marovi?x=1"}));
  EXPECT_EQ(last_seen.load(), 1001);

  // Emptied so that the second round shows alone: 1001 does not rise above the stored 1001, so
  // only the address is asked for.
  webview.calls.clear();
  result = check(webview, 1001, last_seen);
  EXPECT_EQ(result.log, "");
  EXPECT_EQ(webview.calls, Calls{"address"});
}

TEST(SignoutWatch, ASignedComparisonAgainstANegativeValue) {
  std::atomic<std::int64_t> last_seen{-10};
  FakeWebview webview;
  // 0 is above -10 only when compared as signed numbers; as unsigned, -10 would be huge and
  // nothing would happen. Marker 0 therefore has no special meaning.
  EXPECT_EQ(check(webview, 0, last_seen).log, kLine);
  EXPECT_EQ(last_seen.load(), 0);
}

TEST(SignoutWatch, AFailedNavigationEndsTheWatch) {
  std::atomic<std::int64_t> last_seen{0};
  FakeWebview webview;
  webview.navigation_accepted = false;
  // The fake still answers here, so the false can only come from the refused navigation.
  EXPECT_FALSE(check(webview, 5, last_seen).go_on);
  EXPECT_EQ(webview.calls.size(), 2u);
}

TEST(SignoutWatch, AStartAddressThatDoesNotParseStillClearsAndGoesOnWhileTheWebviewAnswers) {
  std::atomic<std::int64_t> last_seen{0};
  FakeWebview webview;
  const Check result = check(webview, 5, last_seen, " not an address");
  EXPECT_TRUE(result.go_on);
  EXPECT_EQ(result.log, kLine);
  // Without a parsed address there is nothing to navigate to, so the webview is asked for its
  // address and that answer decides whether the watch goes on.
  EXPECT_EQ(webview.calls, (Calls{"clear", "address"}));
}

}  // namespace
