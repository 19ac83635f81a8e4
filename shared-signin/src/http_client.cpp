#include "signin/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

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
  std::unique_ptr<curl_slist, SlistFree> request_headers;
  std::string body;
  long status = 0;
  bool head_complete = false;  // the final reply's head is in
  bool finished = false;       // libcurl has completed the transfer
  CURLcode result = CURLE_OK;
  bool attached = false;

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
    if (line == "\r\n" || line == "\n") {
      long code = 0;
      curl_easy_getinfo(transfer->handles->easy, CURLINFO_RESPONSE_CODE, &code);
      // An interim 1xx head is not the reply; a 3xx head may be followed, and when it is not
      // the transfer simply finishes with it.
      if (code >= 200 && (code < 300 || code >= 400)) {
        transfer->status = code;
        transfer->head_complete = true;
      }
    }
    return length;
  }

  static size_t on_body(char* data, size_t size, size_t count, void* self) noexcept {
    auto* transfer = static_cast<Transfer*>(self);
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
  if (ok && settings.follow_redirects) {
    // libcurl leaves out a caller's own Authorization header once a redirect leaves the first
    // host (or port, or scheme) unless CURLOPT_UNRESTRICTED_AUTH is on; it stays off.
    ok = curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L) == CURLE_OK;
  }
  if (!ok) return std::nullopt;
  return HttpClient(std::move(handles));
}

telmi::expected<HttpReply, NetErrorKind> HttpClient::post_json(std::string_view url, std::string json_body,
                                                               const std::vector<HttpHeader>& headers) {
  auto transfer = std::make_unique<HttpReply::Transfer>();
  transfer->handles = handles_.get();
  transfer->request_body = std::move(json_body);

  const auto append = [&](const std::string& line) {
    // The list's head stays the same after the first append; only that one is taken over.
    curl_slist* head = curl_slist_append(transfer->request_headers.get(), line.c_str());
    if (!head) return false;
    if (!transfer->request_headers) transfer->request_headers.reset(head);
    return true;
  };
  // An empty Expect header keeps libcurl from waiting for "100 Continue" on larger bodies.
  if (!append("Content-Type: application/json") || !append("Expect:")) {
    return telmi::unexpected(NetErrorKind::Unavailable);
  }
  for (const HttpHeader& header : headers) {
    if (!is_valid_header_value(header.value) || !append(header.name + ": " + header.value)) {
      return telmi::unexpected(NetErrorKind::Unavailable);
    }
  }

  CURL* easy = handles_->easy;
  const std::string url_text(url);
  const bool ok =
      curl_easy_setopt(easy, CURLOPT_URL, url_text.c_str()) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_POST, 1L) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->request_body.data()) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer->request_body.size())) ==
          CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->request_headers.get()) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpReply::Transfer::on_header) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get()) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpReply::Transfer::on_body) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get()) == CURLE_OK;
  if (!ok || curl_multi_add_handle(handles_->multi, easy) != CURLM_OK) {
    return telmi::unexpected(NetErrorKind::Unavailable);
  }
  transfer->attached = true;

  const auto deadline = Clock::now() + handles_->settings.total_timeout;
  switch (transfer->drive(deadline, true)) {
    case HttpReply::Transfer::Outcome::HeadIn:
      break;
    case HttpReply::Transfer::Outcome::Finished:
      if (transfer->result != CURLE_OK) {
        transfer->detach();
        return telmi::unexpected(NetErrorKind::Unavailable);
      }
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &transfer->status);
      break;
    case HttpReply::Transfer::Outcome::TimedOut:
    case HttpReply::Transfer::Outcome::Failed:
      transfer->detach();
      return telmi::unexpected(NetErrorKind::Unavailable);
  }
  return HttpReply(std::move(transfer));
}

}  // namespace signin
