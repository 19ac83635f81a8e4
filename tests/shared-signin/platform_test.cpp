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

// One byte over the 16-byte minimum for a ticket that RequiredMembers checks.
const std::string kTicket = "ticket-0123456789";  // 17 bytes

// Resetting in SetUp drops the replies and the request log of the test before, so requests() holds
// only what this test sent. Without the test platform the tests are skipped, not failed.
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
// Ties a platform path to the client call that uses it and to a body which that call accepts with
// a 200. Tests damage good_reply to get bad replies that differ in one point only.
struct Op {
  const char* path;
  Operation run;
  std::string good_reply;
};

// The three calls return different payload types, so each closure keeps only the failure kind and
// gives nullopt for success. logout_everywhere is left out because it reports no outcome.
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

// Any 2xx in the table succeeds, 401 and 403 mean that the platform refused the credential, and
// everything else is Unavailable. Callers can thus tell a rejected token from a platform that is
// merely not working.
TEST_F(PlatformTest, EveryStatusClass) {
  const std::pair<int, std::optional<NetErrorKind>> statuses[] = {
      {200, std::nullopt}, {201, std::nullopt}, {401, NetErrorKind::Refused}, {403, NetErrorKind::Refused},
      {400, NetErrorKind::Unavailable}, {402, NetErrorKind::Unavailable}, {404, NetErrorKind::Unavailable},
      {500, NetErrorKind::Unavailable}, {302, NetErrorKind::Unavailable}};
  // One client serves the whole table, so a failed reply must not disturb the request after it.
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
    // Built from a count, because a literal that starts with a NUL would convert to an empty
    // string.
    const std::string nul(1, '\0');
    // The reply has to be one JSON object with nothing but white space around it. A NUL is refused
    // before the object, after it, and just behind the opening brace, where the last row puts it
    // by splitting good_reply after one byte. {"token":1} is an object but has no usable member
    // for any of the three calls.
    for (const std::string& body : {std::string(), std::string("null"), std::string("[]"), std::string("[1]"),
                                    std::string("{\"token\":1}"), std::string("{} x"), std::string("nonsense"),
                                    op.good_reply + nul + "junk", op.good_reply + nul, nul + op.good_reply,
                                    op.good_reply.substr(0, 1) + nul + op.good_reply.substr(1)}) {
      platform_->script({{op.path, TestPlatform::answer(200, body)}});
      EXPECT_EQ(op.run(client), NetErrorKind::BadReply) << op.path << " '" << body << "'";
    }
  }
}

TEST_F(PlatformTest, RequiredMembers) {
  HttpClient client = signin_http_client();
  const auto ticket_reply = [](const std::string& ticket) { return json{{"ticket", ticket}}.dump(); };
  // The shortest ticket is 16 bytes: 15 is a BadReply, while 16 is returned unchanged. The second
  // reply also ends in a blank and a newline, which are allowed after the object.
  platform_->script({{"/api/sso/ticket", TestPlatform::answer(200, ticket_reply(std::string(15, 't')))}});
  EXPECT_EQ(mint_ticket(client, "at").error(), NetErrorKind::BadReply);
  platform_->script({{"/api/sso/ticket", TestPlatform::answer(200, ticket_reply(std::string(16, 't')) + " \n")}});
  EXPECT_EQ(mint_ticket(client, "at").value(), std::string(16, 't'));

  // Each row breaks one demand: an id that is a number, an id that is empty, a user that is no
  // object, then a missing token and a missing refreshToken.
  for (const char* reply : {R"({"user":{"id":7},"token":"a","refreshToken":"r"})",
                            R"({"user":{"id":""},"token":"a","refreshToken":"r"})",
                            R"({"user":"u1","token":"a","refreshToken":"r"})",
                            R"({"user":{"id":"u1"},"refreshToken":"r"})",
                            R"({"user":{"id":"u1"},"token":"a"})"}) {
    platform_->script({{"/api/sso/client-session", TestPlatform::answer(200, reply)}});
    EXPECT_EQ(client_session(client, kTicket).error(), NetErrorKind::BadReply) << reply;
  }
  // Members the client does not know are skipped. The token has to be present as a string but may
  // be empty, unlike the user's id.
  platform_->script({{"/api/sso/client-session",
                      TestPlatform::answer(200, R"({"x":[1],"user":{"id":"u-9","n":1},"token":"","refreshToken":"r+/="})")}});
  const auto session = client_session(client, kTicket);
  ASSERT_TRUE(session);
  EXPECT_EQ(session->user_id, "u-9");
  EXPECT_EQ(session->access_token, "");
  EXPECT_EQ(session->refresh_token, "r+/=");

  // Token strings are handed on as received: the blanks around "a" stay, and an empty refreshToken
  // is not an error at this level.
  platform_->script({{"/api/auth/refresh", TestPlatform::answer(200, R"({"token":" a ","refreshToken":""})")}});
  const auto tokens = refresh_session(client, "rt");
  ASSERT_TRUE(tokens);
  EXPECT_EQ(tokens->access_token, " a ");
  EXPECT_EQ(tokens->refresh_token, "");
}

// Header names are compared without regard to case in HTTP, so they are lowered before a lookup.
// Each entry is a name and value pair; if a name came twice, the later value would win.
std::map<std::string, std::string> lower_headers(const json& request) {
  std::map<std::string, std::string> headers;
  for (const auto& pair : request["headers"]) {
    std::string name = pair[0];
    // Through unsigned char, because tolower is undefined for the negative values a plain char can
    // hold.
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
  // The quotes have to arrive escaped as \" in the JSON body, while the slash, plus and equals
  // signs go through as they are.
  ASSERT_TRUE(refresh_session(client, "rt-\"quoted\"/+="));
  // A tab is the one control character shown here to be sent in a bearer; the next test lists
  // others that are not.
  ASSERT_TRUE(mint_ticket(client, "access token\t1"));
  ASSERT_TRUE(client_session(client, kTicket));
  logout_everywhere(client, "rt-0123456789abcdef");

  const json requests = platform_->requests();
  ASSERT_EQ(requests.size(), 4u);
  // Matched to the received requests by index, so the rows must stay in the order of the calls
  // above.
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
    // An Expect header would have the body wait for an interim answer from the server, so none may
    // be sent.
    EXPECT_EQ(headers.count("expect"), 0u);
    // Index 1 is the ticket request, the only one with its credential in a header. The others
    // carry theirs in the body and must send no authorization header at all.
    if (i == 1) {
      EXPECT_EQ(headers.at("authorization"), "Bearer access token\t1");
    } else {
      EXPECT_EQ(headers.count("authorization"), 0u) << expected[i].first;
    }
  }
}

// A line break in the token would end the header and begin another one. Such a token is turned
// down before anything is sent, which the empty request log shows.
TEST_F(PlatformTest, BearerWithAControlCharacterIsNeverSent) {
  platform_->script({{"/api/sso/ticket", TestPlatform::answer(200, R"({"ticket":")" + kTicket + R"("})")}});
  HttpClient client = signin_http_client();
  for (const char* token : {"a\nb", "a\rb", "a\x7f", "a\x01"}) {
    EXPECT_EQ(mint_ticket(client, token).error(), NetErrorKind::Unavailable);
  }
  // The length is given so that the string keeps all three bytes; without it, it would end at the
  // NUL and be just "a".
  EXPECT_EQ(mint_ticket(client, std::string("a\0b", 3)).error(), NetErrorKind::Unavailable);
  EXPECT_TRUE(platform_->requests().empty());
}

// A request is the platform's alone: a redirect to any other origin is not followed (the
// reply is the 3xx itself, Unavailable), one within the origin is, with the method and body
// that its status asks for.
TEST_F(PlatformTest, RedirectsAreFollowedOnlyWithinThePlatformsOrigin) {
  HttpClient client = signin_http_client();
  const auto redirect_to = [](int status, const std::string& location) {
    return json{{"status", status}, {"body", "{}"}, {"headers", {{"Location", location}}}};
  };
  // One request to redirect: body is what a redirect that keeps the method must send again, and
  // good_reply is what the target answers so that run() succeeds.
  struct Request {
    const char* path;
    std::function<std::optional<NetErrorKind>()> run;
    std::string body;
    std::string good_reply;
  };
  // Refresh and logout carry their secret in the body and the ticket request in a header, so both
  // places are covered.
  const std::vector<Request> requests = {
      {"/api/auth/refresh",
       [&] {
         auto r = refresh_session(client, "rt-secret-0123456789");
         return r ? std::nullopt : std::optional(r.error());
       },
       R"({"refreshToken":"rt-secret-0123456789"})", R"({"token":"at","refreshToken":"rt2"})"},
      {"/api/sso/ticket",
       [&] {
         auto r = mint_ticket(client, "secret-bearer");
         return r ? std::nullopt : std::optional(r.error());
       },
       R"({"panel":"fenu-desktop"})", R"({"ticket":")" + kTicket + R"("})"},
      {"/api/auth/logout",
       [&] {
         logout_everywhere(client, "rt-secret-0123456789");
         return std::optional<NetErrorKind>();
       },
       R"({"everywhere":true,"refreshToken":"rt-secret-0123456789"})", "{}"},
  };
  for (const Request& request : requests) {
    const std::string moved = std::string(request.path) + "-moved";
    for (const int status : {301, 302, 303, 307, 308}) {
      SCOPED_TRACE(std::string(request.path) + " " + std::to_string(status));
      // Each address leaves the origin in one way: another host, plain http, another port, and
      // another host without naming a scheme.
      for (const std::string& elsewhere : {"https://other.telmi.test" + moved, "http://app.telmi.test" + moved,
                                          "https://app.telmi.test:8443" + moved, "//other.telmi.test" + moved}) {
        platform_->reset();
        // The other host has a good reply ready, so a redirect that was followed by mistake would
        // succeed and show up in both checks below.
        platform_->script({{request.path, redirect_to(status, elsewhere)},
                           {"other.telmi.test" + moved, TestPlatform::answer(200, request.good_reply)}});
        // logout_everywhere gives no result and its closure always returns nullopt, so for it only
        // the request count can show that the redirect was not followed.
        if (std::string(request.path) != "/api/auth/logout") {
          EXPECT_EQ(request.run(), NetErrorKind::Unavailable) << elsewhere;
        } else {
          request.run();
        }
        const json received = platform_->requests();
        ASSERT_EQ(received.size(), 1u) << elsewhere << ": nothing goes anywhere else";
        EXPECT_EQ(received[0]["host"], "app.telmi.test");
      }

      platform_->reset();
      // Port 443 is the default for https, so naming it is still the same origin. The fragment
      // "#f" stays with the client: the path that arrives is the bare one.
      platform_->script({{request.path, redirect_to(status, "https://app.telmi.test:443" + moved + "#f")},
                         {moved, TestPlatform::answer(200, request.good_reply)}});
      EXPECT_EQ(request.run(), std::nullopt);
      const json received = platform_->requests();
      ASSERT_EQ(received.size(), 2u);
      EXPECT_EQ(received[1]["host"], "app.telmi.test");
      EXPECT_EQ(received[1]["path"], moved);
      const auto headers = lower_headers(received[1]);
      EXPECT_EQ(headers.at("user-agent"), "TelmiDesktop-Signin/0.1.0");
      if (std::string(request.path) == "/api/sso/ticket") {
        EXPECT_EQ(headers.at("authorization"), "Bearer secret-bearer") << "the bearer stays within the origin";
      }
      // 307 and 308 repeat the request as it was. After 301, 302 and 303 it becomes a GET, and the
      // body goes together with the content type that described it.
      if (status == 307 || status == 308) {
        EXPECT_EQ(received[1]["method"], "POST");
        EXPECT_EQ(received[1]["body"], request.body);
        EXPECT_EQ(headers.at("content-type"), "application/json");
      } else {
        EXPECT_EQ(received[1]["method"], "GET");
        EXPECT_EQ(received[1]["body"], "");
        EXPECT_EQ(headers.count("content-type"), 0u);
      }
    }
  }

  // At most three redirects, also within the origin; an unusable Location is the reply itself.
  for (const char* location : {"/api/sso/ticket", "", "https://[::1"}) {
    platform_->reset();
    platform_->script({{"/api/sso/ticket", redirect_to(307, location)}});
    EXPECT_EQ(mint_ticket(client, "secret-bearer").error(), NetErrorKind::Unavailable) << location;
    // The first Location points back at its own path, so the first request and three followed
    // redirects make 4, and the fourth 307 is taken as the reply. The empty and the malformed one
    // cannot be followed, which leaves 1.
    EXPECT_EQ(platform_->requests().size(), std::string_view(location) == "/api/sso/ticket" ? 4u : 1u) << location;
  }
}

TEST_F(PlatformTest, UnreachablePlatformIsUnavailable) {
  // A good reply is scripted as well, so only the refused connection can be the cause of the
  // failure.
  platform_->script({{"/api/auth/refresh", TestPlatform::answer(200, R"({"token":"a","refreshToken":"r"})")}}, "refuse");
  HttpClient client = signin_http_client();
  EXPECT_EQ(refresh_session(client, "rt").error(), NetErrorKind::Unavailable);
  logout_everywhere(client, "rt");  // no report either way
}

// The deadlines: these wait out real timeouts.
class PlatformSlowTest : public PlatformTest {};

// Uses the steady clock, so a change of the system time during these long waits cannot distort the
// result.
template <class F>
std::chrono::duration<double> timed(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::steady_clock::now() - start;
}

// The status 200 arrives in time and only the body, held back 9.5 seconds, misses its 8-second
// limit. The platform did answer, hence BadReply and not Unavailable.
TEST_F(PlatformSlowTest, BodySlowerThanItsDeadlineIsABadReply) {
  platform_->script({{"/api/auth/refresh", {{"status", 200}, {"body", R"({"token":"a","refreshToken":"r"})"}, {"body_delay", 9.5}}}});
  HttpClient client = signin_http_client();
  const auto took = timed([&] { EXPECT_EQ(refresh_session(client, "rt").error(), NetErrorKind::BadReply); });
  EXPECT_GE(took, 8s - kTimerSlack);
}

// Together the delays make 12 seconds, but each part takes 6 and stays under its own 8. One
// deadline for the whole reply would fail here.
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
  // The upper bound leaves room for a slow machine but not for a second attempt, which would bring
  // the total to 16 seconds.
  EXPECT_LT(took, 11s);
}

// Connecting has a shorter limit of its own. The bound of 7 seconds lies below the 8 allowed for
// an answer, so the test fails if a hanging connect is ended only by that one.
TEST_F(PlatformSlowTest, ConnectThatHangsIsUnavailableAfterFourSeconds) {
  platform_->script({}, "hang");
  HttpClient client = signin_http_client();
  const auto took = timed([&] { EXPECT_EQ(refresh_session(client, "rt").error(), NetErrorKind::Unavailable); });
  EXPECT_GE(took, 4s - kTimerSlack);
  EXPECT_LT(took, 7s);
}

}  // namespace
}  // namespace signin
