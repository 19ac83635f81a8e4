#include "signin/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>

#include "weburl/url.h"

namespace signin {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long kMaxRedirects = 3;
constexpr std::chrono::milliseconds kLongestPoll{200};

void global_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool is_valid_header_value(std::string_view value) noexcept {
  return std::none_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
  });
}

struct SlistFree {
  void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistFree>;

bool append_header(HeaderList& list, const std::string& line) {
  // The list's head stays the same after the first append; only that one is taken over.
  curl_slist* head = curl_slist_append(list.get(), line.c_str());
  if (!head) return false;
  if (!list) list.reset(head);
  return true;
}

bool is_followed_redirect(long status) noexcept {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// 307 and 308 ask for the same request again; after 301, 302 and 303 a POST becomes a GET
// without its body, as HTTP user agents and libcurl do.
bool keeps_method_and_body(long status) noexcept { return status == 307 || status == 308; }

// The address a redirect leads to when it stays within the origin (scheme, host and port) of
// the request that got it, its fragment dropped; none when it leaves it or cannot be read.
std::optional<std::string> same_origin_target(const std::string& from, std::string_view location) {
  if (location.empty()) return std::nullopt;
  const auto base = weburl::parse(from);
  if (!base) return std::nullopt;
  const auto target = weburl::parse(location, &*base);
  if (!target) return std::nullopt;
  const std::string origin = target->origin();
  if (origin == "null" || origin != base->origin()) return std::nullopt;
  const std::string_view href = target->href();
  return std::string(href.substr(0, href.size() - target->hash().size()));
}

std::string_view trimmed(std::string_view text) noexcept {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The value of a "Location:" header line, or none for any other line.
std::optional<std::string_view> location_value(std::string_view line) noexcept {
  constexpr std::string_view kName = "location:";
  if (line.size() < kName.size()) return std::nullopt;
  for (std::size_t i = 0; i < kName.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(line[i])) != kName[i]) return std::nullopt;
  }
  return trimmed(line.substr(kName.size()));
}

}  // namespace

struct HttpClient::Handles {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  HttpClientSettings settings;

  ~Handles() {
    if (multi) curl_multi_cleanup(multi);
    if (easy) curl_easy_cleanup(easy);
  }
};

struct HttpReply::Transfer {
  HttpClient::Handles* handles = nullptr;
  std::string request_body;
  HeaderList request_headers;  // with the body: Content-Type and the caller's
  HeaderList bodiless_headers;  // after a redirect that drops the body: the caller's alone
  std::string body;
  std::string location;  // of the last head
  long status = 0;
  bool head_complete = false;  // the final reply's head is in
  bool finished = false;       // libcurl has completed the transfer
  CURLcode result = CURLE_OK;
  bool attached = false;

  // Sends the request to `url`, as a POST with the body or as a GET without it.
  bool start(const std::string& url, bool with_body) {
    body.clear();
    location.clear();
    status = 0;
    head_complete = false;
    finished = false;
    result = CURLE_OK;
    CURL* easy = handles->easy;
    bool ok = curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK;
    if (with_body) {
      ok = ok && curl_easy_setopt(easy, CURLOPT_POST, 1L) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request_body.data()) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_body.size())) ==
               CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_HTTPHEADER, request_headers.get()) == CURLE_OK;
    } else {
      ok = ok && curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_HTTPHEADER, bodiless_headers.get()) == CURLE_OK;
    }
    ok = ok && curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::on_header) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_HEADERDATA, this) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::on_body) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_WRITEDATA, this) == CURLE_OK;
    if (!ok || curl_multi_add_handle(handles->multi, easy) != CURLM_OK) return false;
    attached = true;
    return true;
  }

  enum class Outcome { HeadIn, Finished, TimedOut, Failed };

  // Runs the transfer until `stop_at_head` is met (when asked), it finishes, or the deadline.
  Outcome drive(Clock::time_point deadline, bool stop_at_head) {
    for (;;) {
      int running = 0;
      if (curl_multi_perform(handles->multi, &running) != CURLM_OK) return Outcome::Failed;
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(handles->multi, &queued)) {
        if (message->msg == CURLMSG_DONE) {
          finished = true;
          result = message->data.result;
        }
      }
      if (stop_at_head && head_complete) return Outcome::HeadIn;
      if (finished) return Outcome::Finished;
      const auto now = Clock::now();
      if (now >= deadline) return Outcome::TimedOut;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
      curl_multi_poll(handles->multi, nullptr, 0, static_cast<int>(std::min(left, kLongestPoll).count()), nullptr);
    }
  }

  void detach() noexcept {
    if (attached) curl_multi_remove_handle(handles->multi, handles->easy);
    attached = false;
  }

  static size_t on_header(char* data, size_t size, size_t count, void* self) noexcept {
    auto* transfer = static_cast<Transfer*>(self);
    const size_t length = size * count;
    const std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
      transfer->location.clear();
    } else if (const auto location = location_value(line)) {
      if (transfer->location.empty()) transfer->location.assign(*location);
    } else if (line == "\r\n" || line == "\n") {
      long code = 0;
      curl_easy_getinfo(transfer->handles->easy, CURLINFO_RESPONSE_CODE, &code);
      // An interim 1xx head is not the reply; a 3xx head is read to its end, and then either
      // followed or taken as the reply.
      if (code >= 200 && (code < 300 || code >= 400)) {
        transfer->status = code;
        transfer->head_complete = true;
      }
    }
    return length;
  }

  static size_t on_body(char* data, size_t size, size_t count, void* self) noexcept {
    auto* transfer = static_cast<Transfer*>(self);
    // Before the final reply's head is in, the body is a redirect's: nobody reads it.
    if (!transfer->head_complete) return size * count;
    try {
      transfer->body.append(data, size * count);
    } catch (...) {
      return 0;  // out of memory: libcurl ends the transfer with a write error
    }
    return size * count;
  }
};

HttpReply::HttpReply(std::unique_ptr<Transfer> transfer) noexcept : transfer_(std::move(transfer)) {}
HttpReply::HttpReply(HttpReply&&) noexcept = default;
HttpReply& HttpReply::operator=(HttpReply&& other) noexcept {
  if (this != &other) {
    if (transfer_) transfer_->detach();
    transfer_ = std::move(other.transfer_);
  }
  return *this;
}
HttpReply::~HttpReply() {
  if (transfer_) transfer_->detach();
}

long HttpReply::status() const noexcept { return transfer_->status; }

telmi::expected<std::string, NetErrorKind> HttpReply::read_body() && {
  Transfer& t = *transfer_;
  if (!t.finished) {
    const auto deadline = Clock::now() + t.handles->settings.total_timeout;
    if (t.drive(deadline, false) != Transfer::Outcome::Finished) return telmi::unexpected(NetErrorKind::BadReply);
  }
  t.detach();
  if (t.result != CURLE_OK) return telmi::unexpected(NetErrorKind::BadReply);
  return std::move(t.body);
}

HttpClient::HttpClient(std::unique_ptr<Handles> handles) noexcept : handles_(std::move(handles)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

std::optional<HttpClient> HttpClient::build(const HttpClientSettings& settings) {
  global_init_once();
  auto handles = std::make_unique<Handles>();
  handles->settings = settings;
  handles->easy = curl_easy_init();
  handles->multi = curl_multi_init();
  if (!handles->easy || !handles->multi) return std::nullopt;
  CURL* easy = handles->easy;
  bool ok = curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
  if (ok && settings.connect_timeout) {
    ok = curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout->count())) ==
         CURLE_OK;
  }
  if (ok && settings.user_agent) {
    ok = curl_easy_setopt(easy, CURLOPT_USERAGENT, settings.user_agent->c_str()) == CURLE_OK;
  }
  // Redirects are this client's own business (below), never libcurl's: libcurl would follow
  // one to any host and send the body there.
  ok = ok && curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
  if (!ok) return std::nullopt;
  return HttpClient(std::move(handles));
}

telmi::expected<HttpReply, NetErrorKind> HttpClient::post_json(std::string_view url, std::string json_body,
                                                               const std::vector<HttpHeader>& headers) {
  auto transfer = std::make_unique<HttpReply::Transfer>();
  transfer->handles = handles_.get();
  transfer->request_body = std::move(json_body);

  // An empty Expect header keeps libcurl from waiting for "100 Continue" on larger bodies.
  if (!append_header(transfer->request_headers, "Content-Type: application/json") ||
      !append_header(transfer->request_headers, "Expect:")) {
    return telmi::unexpected(NetErrorKind::Unavailable);
  }
  for (const HttpHeader& header : headers) {
    const std::string line = header.name + ": " + header.value;
    if (!is_valid_header_value(header.value) || !append_header(transfer->request_headers, line) ||
        !append_header(transfer->bodiless_headers, line)) {
      return telmi::unexpected(NetErrorKind::Unavailable);
    }
  }

  const auto deadline = Clock::now() + handles_->settings.total_timeout;
  std::string address(url);
  bool with_body = true;
  for (long redirects = 0;; ++redirects) {
    if (!transfer->start(address, with_body)) {
      transfer->detach();
      return telmi::unexpected(NetErrorKind::Unavailable);
    }
    switch (transfer->drive(deadline, true)) {
      case HttpReply::Transfer::Outcome::HeadIn:
        return HttpReply(std::move(transfer));
      case HttpReply::Transfer::Outcome::Finished:
        if (transfer->result != CURLE_OK) {
          transfer->detach();
          return telmi::unexpected(NetErrorKind::Unavailable);
        }
        curl_easy_getinfo(handles_->easy, CURLINFO_RESPONSE_CODE, &transfer->status);
        break;
      case HttpReply::Transfer::Outcome::TimedOut:
      case HttpReply::Transfer::Outcome::Failed:
        transfer->detach();
        return telmi::unexpected(NetErrorKind::Unavailable);
    }
    // Every request is meant for the one origin it was sent to: a redirect that leaves it
    // is not followed, so that neither the body nor a header reaches another host.
    const long status = transfer->status;
    if (!handles_->settings.follow_same_origin_redirects || redirects == kMaxRedirects ||
        !is_followed_redirect(status)) {
      return HttpReply(std::move(transfer));
    }
    auto next = same_origin_target(address, transfer->location);
    if (!next) return HttpReply(std::move(transfer));
    transfer->detach();
    address = std::move(*next);
    with_body = with_body && keeps_method_and_body(status);
  }
}

}  // namespace signin
