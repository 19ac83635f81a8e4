// The platform client against the local test platform over real TLS (session.sh --platform).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "signin/net.h"
#include "test_platform.h"

namespace signin {
namespace {

using nlohmann::json;
using testing_support::TestPlatform;
using namespace std::chrono_literals;

// The HTTP library's own timers may end a wait a few microseconds before this clock says so.
constexpr auto kTimerSlack = 5ms;

const std::string kTicket = "ticket-0123456789";  // 17 bytes

class PlatformTest : public testing::Test {
 protected:
  void SetUp() override {
    platform_ = TestPlatform::from_environment();
    if (!platform_) GTEST_SKIP() << "needs the test platform of session.sh --platform";
    platform_->reset();
  }
  std::optional<TestPlatform> platform_;
};

// Runs each operation that reads a reply and gives back its failure kind, or none on success.
using Operation = std::function<std::optional<NetErrorKind>(HttpClient&)>;
struct Op {
  const char* path;
  Operation run;
  std::string good_reply;
};

std::vector<Op> reading_operations() {
  return {
      {"/api/auth/refresh",
       [](HttpClient& c) -> std::optional<NetErrorKind> {
         auto r = refresh_session(c, "rt-0123456789abcdef");
         return r ? std::nullopt : std::optional(r.error());
       },
       R"({"token":"at","refreshToken":"rt2"})"},
      {"/api/sso/ticket",
       [](HttpClient& c) -> std::optional<NetErrorKind> {
         auto r = mint_ticket(c, "at");
         return r ? std::nullopt : std::optional(r.error());
       },
       R"({"ticket":")" + kTicket + R"("})"},
      {"/api/sso/client-session",
       [](HttpClient& c) -> std::optional<NetErrorKind> {
         auto r = client_session(c, kTicket);
         return r ? std::nullopt : std::optional(r.error());
       },
       R"({"user":{"id":"u1"},"token":"at","refreshToken":"rt2"})"},
  };
}

TEST_F(PlatformTest, EveryStatusClass) {
  const std::pair<int, std::optional<NetErrorKind>> statuses[] = {
      {200, std::nullopt}, {201, std::nullopt}, {401, NetErrorKind::Refused}, {403, NetErrorKind::Refused},
      {400, NetErrorKind::Unavailable}, {402, NetErrorKind::Unavailable}, {404, NetErrorKind::Unavailable},
      {500, NetErrorKind::Unavailable}, {302, NetErrorKind::Unavailable}};
  HttpClient client = signin_http_client();
  for (const Op& op : reading_operations()) {
    for (const auto& [status, expected] : statuses) {
      // The body is valid even for the failures: the status alone decides.
      platform_->script({{op.path, TestPlatform::answer(status, op.good_reply)}});
      EXPECT_EQ(op.run(client), expected) << op.path << " " << status;
    }
  }
}

TEST_F(PlatformTest, TwoHundredWithoutAnObjectIsABadReply) {
  HttpClient client = signin_http_client();
  for (const Op& op : reading_operations()) {
    for (const char* body : {"", "null", "[]", "[1]", "{\"token\":1}", "{} x", "nonsense"}) {
      platform_->script({{op.path, TestPlatform::answer(200, body)}});
      EXPECT_EQ(op.run(client), NetErrorKind::BadReply) << op.path << " '" << body << "'";
    }
  }
}

TEST_F(PlatformTest, RequiredMembers) {
  HttpClient client = signin_http_client();
  const auto ticket_reply = [](const std::string& ticket) { return json{{"ticket", ticket}}.dump(); };
  platform_->script({{"/api/sso/ticket", TestPlatform::answer(200, ticket_reply(std::string(15, 't')))}});
  EXPECT_EQ(mint_ticket(client, "at").error(), NetErrorKind::BadReply);
  platform_->script({{"/api/sso/ticket", TestPlatform::answer(200, ticket_reply(std::string(16, 't')) + " \n")}});
  EXPECT_EQ(mint_ticket(client, "at").value(), std::string(16, 't'));

  for (const char* reply : {R"({"user":{"id":7},"token":"a","refreshToken":"r"})",
                            R"({"user":{"id":""},"token":"a","refreshToken":"r"})",
                            R"({"user":"u1","token":"a","refreshToken":"r"})",
                            R"({"user":{"id":"u1"},"refreshToken":"r"})",
                            R"({"user":{"id":"u1"},"token":"a"})"}) {
    platform_->script({{"/api/sso/client-session", TestPlatform::answer(200, reply)}});
    EXPECT_EQ(client_session(client, kTicket).error(), NetErrorKind::BadReply) << reply;
  }
  platform_->script({{"/api/sso/client-session",
                      TestPlatform::answer(200, R"({"x":[1],"user":{"id":"u-9","n":1},"token":"","refreshToken":"r+/="})")}});
  const auto session = client_session(client, kTicket);
  ASSERT_TRUE(session);
  EXPECT_EQ(session->user_id, "u-9");
  EXPECT_EQ(session->access_token, "");
  EXPECT_EQ(session->refresh_token, "r+/=");

  platform_->script({{"/api/auth/refresh", TestPlatform::answer(200, R"({"token":" a ","refreshToken":""})")}});
  const auto tokens = refresh_session(client, "rt");
  ASSERT_TRUE(tokens);
  EXPECT_EQ(tokens->access_token, " a ");
  EXPECT_EQ(tokens->refresh_token, "");
}

std::map<std::string, std::string> lower_headers(const json& request) {
  std::map<std::string, std::string> headers;
  for (const auto& pair : request["headers"]) {
    std::string name = pair[0];
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    headers[name] = pair[1];
  }
  return headers;
}

TEST_F(PlatformTest, ExactRequestsThePlatformReceives) {
  platform_->script({{"/api/auth/refresh", TestPlatform::answer(200, R"({"token":"at","refreshToken":"rt2"})")},
                     {"/api/sso/ticket", TestPlatform::answer(200, R"({"ticket":")" + kTicket + R"("})")},
                     {"/api/sso/client-session", TestPlatform::answer(200, R"({"user":{"id":"u"},"token":"t","refreshToken":"r"})")},
                     {"/api/auth/logout", TestPlatform::answer(200, "{}")}});
  HttpClient client = signin_http_client();
  ASSERT_TRUE(refresh_session(client, "rt-\"quoted\"/+="));
  ASSERT_TRUE(mint_ticket(client, "access token\t1"));
  ASSERT_TRUE(client_session(client, kTicket));
  logout_everywhere(client, "rt-0123456789abcdef");

  const json requests = platform_->requests();
  ASSERT_EQ(requests.size(), 4u);
  const std::pair<const char*, std::string> expected[] = {
      {"/api/auth/refresh", R"({"refreshToken":"rt-\"quoted\"/+="})"},
      {"/api/sso/ticket", R"({"panel":"fenu-desktop"})"},
      {"/api/sso/client-session", R"({"ticket":")" + kTicket + R"("})"},
      {"/api/auth/logout", R"({"everywhere":true,"refreshToken":"rt-0123456789abcdef"})"},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    const json& request = requests[i];
    EXPECT_EQ(request["method"], "POST");
    EXPECT_EQ(request["host"], "app.telmi.test");
    EXPECT_EQ(request["path"], expected[i].first);
    EXPECT_EQ(request["body"], expected[i].second);
    const auto headers = lower_headers(request);
    EXPECT_EQ(headers.at("user-agent"), "TelmiDesktop-Signin/0.1.0");
    EXPECT_EQ(headers.at("content-type"), "application/json");
    EXPECT_EQ(headers.count("expect"), 0u);
    if (i == 1) {
      EXPECT_EQ(headers.at("authorization"), "Bearer access token\t1");
    } else {
      EXPECT_EQ(headers.count("authorization"), 0u) << expected[i].first;
    }
  }
}

TEST_F(PlatformTest, BearerWithAControlCharacterIsNeverSent) {
  platform_->script({{"/api/sso/ticket", TestPlatform::answer(200, R"({"ticket":")" + kTicket + R"("})")}});
  HttpClient client = signin_http_client();
  for (const char* token : {"a\nb", "a\rb", "a\x7f", "a\x01"}) {
    EXPECT_EQ(mint_ticket(client, token).error(), NetErrorKind::Unavailable);
  }
  EXPECT_EQ(mint_ticket(client, std::string("a\0b", 3)).error(), NetErrorKind::Unavailable);
  EXPECT_TRUE(platform_->requests().empty());
}

TEST_F(PlatformTest, RedirectsStayOnHttpsAndKeepTheBearerAtHome) {
  HttpClient client = signin_http_client();
  const json good = TestPlatform::answer(200, R"({"ticket":")" + kTicket + R"("})");
  const auto redirect_to = [](const std::string& location) {
    return json{{"status", 307}, {"body", "{}"}, {"headers", {{"Location", location}}}};
  };

  platform_->script({{"/api/sso/ticket", redirect_to("/api/sso/ticket2")}, {"/api/sso/ticket2", good}});
  ASSERT_TRUE(mint_ticket(client, "secret-bearer"));
  EXPECT_EQ(lower_headers(platform_->requests()[1]).at("authorization"), "Bearer secret-bearer");

  platform_->reset();
  platform_->script({{"/api/sso/ticket", redirect_to("https://other.telmi.test/api/sso/ticket")},
                     {"other.telmi.test/api/sso/ticket", good}});
  ASSERT_TRUE(mint_ticket(client, "secret-bearer"));
  const json requests = platform_->requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1]["host"], "other.telmi.test");
  EXPECT_EQ(lower_headers(requests[1]).count("authorization"), 0u);

  for (const char* location : {"http://app.telmi.test/api/sso/ticket2", "https://rogue.telmi.test/api/sso/ticket",
                               "/api/sso/ticket"}) {
    platform_->reset();
    platform_->script({{"/api/sso/ticket", redirect_to(location)}, {"/api/sso/ticket2", good},
                       {"rogue.telmi.test/api/sso/ticket", good}});
    EXPECT_EQ(mint_ticket(client, "secret-bearer").error(), NetErrorKind::Unavailable) << location;
  }
}

TEST_F(PlatformTest, UnreachablePlatformIsUnavailable) {
  platform_->script({{"/api/auth/refresh", TestPlatform::answer(200, R"({"token":"a","refreshToken":"r"})")}}, "refuse");
  HttpClient client = signin_http_client();
  EXPECT_EQ(refresh_session(client, "rt").error(), NetErrorKind::Unavailable);
  logout_everywhere(client, "rt");  // no report either way
}

// The deadlines: these wait out real timeouts.
class PlatformSlowTest : public PlatformTest {};

template <class F>
std::chrono::duration<double> timed(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::steady_clock::now() - start;
}

TEST_F(PlatformSlowTest, BodySlowerThanItsDeadlineIsABadReply) {
  platform_->script({{"/api/auth/refresh", {{"status", 200}, {"body", R"({"token":"a","refreshToken":"r"})"}, {"body_delay", 9.5}}}});
  HttpClient client = signin_http_client();
  const auto took = timed([&] { EXPECT_EQ(refresh_session(client, "rt").error(), NetErrorKind::BadReply); });
  EXPECT_GE(took, 8s - kTimerSlack);
}

TEST_F(PlatformSlowTest, HeadAndBodyEachGetTheirOwnDeadline) {
  platform_->script({{"/api/auth/refresh",
                      {{"status", 200}, {"body", R"({"token":"a","refreshToken":"r"})"}, {"head_delay", 6}, {"body_delay", 6}}}});
  HttpClient client = signin_http_client();
  EXPECT_TRUE(refresh_session(client, "rt"));
}

TEST_F(PlatformSlowTest, ServerThatNeverAnswersIsUnavailableAfterEightSeconds) {
  platform_->script({{"/api/auth/refresh", {{"silent", true}}}});
  HttpClient client = signin_http_client();
  const auto took = timed([&] { EXPECT_EQ(refresh_session(client, "rt").error(), NetErrorKind::Unavailable); });
  EXPECT_GE(took, 8s - kTimerSlack);
  EXPECT_LT(took, 11s);
}

TEST_F(PlatformSlowTest, ConnectThatHangsIsUnavailableAfterFourSeconds) {
  platform_->script({}, "hang");
  HttpClient client = signin_http_client();
  const auto took = timed([&] { EXPECT_EQ(refresh_session(client, "rt").error(), NetErrorKind::Unavailable); });
  EXPECT_GE(took, 4s - kTimerSlack);
  EXPECT_LT(took, 7s);
}

}  // namespace
}  // namespace signin
