// The four requests the shared sign-in sends to the platform, and the reading of replies.
// Each blocks its thread; nothing here logs, and no token, ticket or bearer value is ever
// written anywhere but into the request that carries it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "signin/http_client.h"
#include "telmi/expected.h"

namespace signin {

// The sign-in client: connect 4 s, 8 s to the reply's head and 8 s more for its body, the
// sign-in User-Agent. Should libcurl refuse those settings, a plain client (30 s, no
// User-Agent) takes its place; that one failing too ends the process.
HttpClient signin_http_client();

// 401 and 403 are Refused; any other status outside 2xx is Unavailable; a 2xx body that is
// late, unreadable or not one JSON value is BadReply.
[[nodiscard]] telmi::expected<nlohmann::json, NetErrorKind> read_json_response(HttpReply reply);

struct SessionTokens {
  std::string access_token;
  std::string refresh_token;  // rotated: it replaces the one sent
};
struct ClientSession {
  std::string user_id;
  std::string access_token;
  std::string refresh_token;
};

[[nodiscard]] telmi::expected<SessionTokens, NetErrorKind> refresh_session(HttpClient& client,
                                                                           std::string_view refresh_token);
// A bearer value that is not a valid header value is never sent (Unavailable).
[[nodiscard]] telmi::expected<std::string, NetErrorKind> mint_ticket(HttpClient& client, std::string_view access_token);
[[nodiscard]] telmi::expected<ClientSession, NetErrorKind> client_session(HttpClient& client, std::string_view ticket);
// Fire and forget: the reply is not read and no failure is reported.
void logout_everywhere(HttpClient& client, std::string_view refresh_token);

}  // namespace signin
