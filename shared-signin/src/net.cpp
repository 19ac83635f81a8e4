/*
 * Posts JSON to the platform's sign-in endpoints and hands back either checked values or a
 * NetErrorKind. The calls that need an answer share one path: post builds the URL and body,
 * read_json_response sorts the status and parses the text, and text_member picks out the strings
 * that must be present. logout_everywhere uses post alone. Nothing is kept between calls, so the
 * caller carries tokens and tickets from one to the next.
 */
#include "signin/net.h"

#include <cstdio>
#include <cstdlib>

#include "json_text.h"
#include "telmi/build_settings.h"
#include "weburl/url.h"

namespace signin {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

constexpr std::string_view kUserAgent = "TelmiDesktop-Signin/0.1.0";
// A ticket of 15 bytes is turned down as a bad reply, one of 16 passes.
constexpr std::size_t kMinTicketLength = 16;

// Members always stand in byte order of their names: nlohmann's object is an ordered map
// keyed by std::string, whose comparison is by unsigned byte.
telmi::expected<HttpReply, NetErrorKind> post(HttpClient& client, std::string_view path, const json& body,
                                              const std::vector<HttpHeader>& headers = {}) {
  std::string url(telmi::settings::kPlatformOrigin);
  url += path;
  const auto parsed = weburl::parse(url);
  // The joined address is checked before anything is sent; one without a host is reported like an
  // unreachable server.
  if (!parsed || !parsed->has_host() || parsed->hostname().empty()) return telmi::unexpected(NetErrorKind::Unavailable);
  std::string text;
  try {
    text = body.dump();
  } catch (const json::exception&) {
    return telmi::unexpected(NetErrorKind::Unavailable);  // a text that is not UTF-8 cannot be sent as JSON
  }
  return client.post_json(url, std::move(text), headers);
}

// Gives null for a missing member, a member that is not a string, or a value that is no object, so
// callers need no type checks. The pointer leads into the object and is good only while that
// object lives.
const std::string* text_member(const json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return nullptr;
  return it->get_ptr<const std::string*>();
}

}  // namespace

// Callers get a client without an error to handle: a failed first build leads to a plainer one
// with no connect timeout, 30 seconds in total and no redirects, and if that fails too the process
// aborts.
HttpClient signin_http_client() {
  if (auto client = HttpClient::build({.connect_timeout = 4s,
                                       .total_timeout = 8s,
                                       .user_agent = std::string(kUserAgent),
                                       .follow_same_origin_redirects = true})) {
    return std::move(*client);
  }
  if (auto fallback = HttpClient::build({.connect_timeout = std::nullopt, .total_timeout = 30s, .user_agent = std::nullopt, .follow_same_origin_redirects = false})) {
    return std::move(*fallback);
  }
  std::fputs("the HTTPS client of the shared sign-in cannot be built\n", stderr);
  std::abort();
}

telmi::expected<json, NetErrorKind> read_json_response(HttpReply reply) {
  const long status = reply.status();
  // The status decides before the body is read: 401 and 403 mean refused, while a 302 or 500 means
  // unavailable. A 204 with an empty body gets past both checks and ends as BadReply, since empty
  // text is not JSON.
  if (status == 401 || status == 403) return telmi::unexpected(NetErrorKind::Refused);
  if (status < 200 || status > 299) return telmi::unexpected(NetErrorKind::Unavailable);
  auto body = std::move(reply).read_body();
  if (!body) return telmi::unexpected(body.error());
  if (detail::holds_nul(*body)) return telmi::unexpected(NetErrorKind::BadReply);
  // With exceptions turned off, malformed text yields a discarded value instead of a throw.
  json value = json::parse(*body, nullptr, false);
  if (value.is_discarded()) return telmi::unexpected(NetErrorKind::BadReply);
  return value;
}

telmi::expected<SessionTokens, NetErrorKind> refresh_session(HttpClient& client, std::string_view refresh_token) {
  // The inner pair with a string in front makes this an object, {"refreshToken": "..."}, not an
  // array.
  auto reply = post(client, "/api/auth/refresh", json{{"refreshToken", refresh_token}});
  if (!reply) return telmi::unexpected(reply.error());
  const auto value = read_json_response(std::move(*reply));
  if (!value) return telmi::unexpected(value.error());
  const std::string* token = text_member(*value, "token");
  // Looked up only when the first text was found, so the one null check below covers both.
  const std::string* rotated = token ? text_member(*value, "refreshToken") : nullptr;
  if (!rotated) return telmi::unexpected(NetErrorKind::BadReply);
  return SessionTokens{*token, *rotated};
}

telmi::expected<std::string, NetErrorKind> mint_ticket(HttpClient& client, std::string_view access_token) {
  const std::vector<HttpHeader> headers{{"Authorization", "Bearer " + std::string(access_token), true}};
  auto reply = post(client, "/api/sso/ticket", json{{"panel", "fenu-desktop"}}, headers);
  if (!reply) return telmi::unexpected(reply.error());
  const auto value = read_json_response(std::move(*reply));
  if (!value) return telmi::unexpected(value.error());
  const std::string* ticket = text_member(*value, "ticket");
  if (!ticket || ticket->size() < kMinTicketLength) return telmi::unexpected(NetErrorKind::BadReply);
  // Copied out, because the pointer leads into the parsed reply, which ends with this function.
  return *ticket;
}

telmi::expected<ClientSession, NetErrorKind> client_session(HttpClient& client, std::string_view ticket) {
  auto reply = post(client, "/api/sso/client-session", json{{"ticket", ticket}});
  if (!reply) return telmi::unexpected(reply.error());
  const auto value = read_json_response(std::move(*reply));
  if (!value) return telmi::unexpected(value.error());
  const json* user = nullptr;
  if (value->is_object()) {
    const auto it = value->find("user");
    if (it != value->end()) user = &*it;
  }
  // A user that is not an object gives null here too, and an empty id is turned down like a
  // missing one.
  const std::string* user_id = user ? text_member(*user, "id") : nullptr;
  if (!user_id || user_id->empty()) return telmi::unexpected(NetErrorKind::BadReply);
  const std::string* token = text_member(*value, "token");
  const std::string* refresh_token = token ? text_member(*value, "refreshToken") : nullptr;
  if (!refresh_token) return telmi::unexpected(NetErrorKind::BadReply);
  return ClientSession{*user_id, *token, *refresh_token};
}

void logout_everywhere(HttpClient& client, std::string_view refresh_token) {
  // The outcome makes no difference to a sign-out, so the reply is dropped unread.
  [[maybe_unused]] auto reply =
      post(client, "/api/auth/logout", json{{"everywhere", true}, {"refreshToken", refresh_token}});
}

}  // namespace signin
