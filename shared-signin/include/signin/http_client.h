// A blocking HTTPS client for the platform's sign-in endpoints, on libcurl with OpenSSL.
//
// Deadlines: a connect timeout, then the total timeout from sending until the final reply's
// status and headers are in; reading the body gets a fresh deadline of the same length.
// Redirects: when asked, at most three, each only within the origin (scheme, host and port)
// of the address it came from; a redirect elsewhere is not followed but is the reply itself,
// so nothing of a request ever reaches another host. 307 and 308 are followed with the same
// request; after 301, 302 and 303 it becomes a GET without the body and its Content-Type.
// TLS verification is always on. libcurl's debug output is never switched on, so a header
// marked sensitive (the bearer value) cannot appear in any trace.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "telmi/expected.h"

namespace signin {

// The failure of one platform request.
enum class NetErrorKind { Refused, Unavailable, BadReply };

struct HttpHeader {
  std::string name;
  std::string value;
  bool sensitive = false;
};

struct HttpClientSettings {
  std::optional<std::chrono::milliseconds> connect_timeout;
  std::chrono::milliseconds total_timeout;
  std::optional<std::string> user_agent;
  bool follow_same_origin_redirects = false;
};

class HttpClient;

// The reply of one request with its head read and its body not yet. Dropping it unread
// abandons the transfer.
class HttpReply {
 public:
  HttpReply(HttpReply&&) noexcept;
  HttpReply& operator=(HttpReply&&) noexcept;
  ~HttpReply();

  long status() const noexcept;
  // Reads the whole body within a fresh total timeout; BadReply when it fails or is late.
  [[nodiscard]] telmi::expected<std::string, NetErrorKind> read_body() &&;

  struct Transfer;

 private:
  friend class HttpClient;
  explicit HttpReply(std::unique_ptr<Transfer> transfer) noexcept;
  std::unique_ptr<Transfer> transfer_;
};

class HttpClient {
 public:
  // None when libcurl refuses one of the settings.
  static std::optional<HttpClient> build(const HttpClientSettings& settings);

  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  ~HttpClient();

  // POSTs `json_body` with Content-Type application/json and returns once the final reply's
  // head is in. Any failure to send is Unavailable, its details dropped. A header value with
  // a control character (other than tab) or DEL is never sent.
  [[nodiscard]] telmi::expected<HttpReply, NetErrorKind> post_json(std::string_view url, std::string json_body,
                                                                   const std::vector<HttpHeader>& headers);

  struct Handles;

 private:
  explicit HttpClient(std::unique_ptr<Handles> handles) noexcept;
  std::unique_ptr<Handles> handles_;
};

}  // namespace signin
