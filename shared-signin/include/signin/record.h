// The shared sign-in record that every desktop app of the platform keeps in the credential
// store under the same coordinates, and its text form. Pure: nothing here touches the store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace signin {

// Every SharedRecord the program holds has version 1, a valid user id and a valid token:
// the only ways to get one are `create` and `parse_shared_record`.
class SharedRecord {
 public:
  // None when the user id or the refresh token breaks its rule; stamps `updated_at` with now_ms().
  static std::optional<SharedRecord> create(std::string_view user_id, std::string_view refresh_token);

  // Compact JSON, members in the order v, user_id, refresh_token, updated_at.
  std::string to_json() const;

  std::uint8_t v() const noexcept { return v_; }
  const std::string& user_id() const noexcept { return user_id_; }
  const std::string& refresh_token() const noexcept { return refresh_token_; }
  std::int64_t updated_at() const noexcept { return updated_at_; }

  friend bool operator==(const SharedRecord&, const SharedRecord&) = default;

 private:
  friend std::optional<SharedRecord> parse_shared_record(std::string_view text);
  SharedRecord(std::string user_id, std::string refresh_token, std::int64_t updated_at)
      : user_id_(std::move(user_id)), refresh_token_(std::move(refresh_token)), updated_at_(updated_at) {}

  std::uint8_t v_ = 1;
  std::string user_id_;
  std::string refresh_token_;
  std::int64_t updated_at_ = 0;
};

// True when every byte is an ASCII letter or digit or one of + - . / = _ ~ (true for "").
bool is_token_charset(std::string_view text) noexcept;

// The stored text read back: the object or array form, then the record's own rules.
// None for anything else; the reason is deliberately not kept.
std::optional<SharedRecord> parse_shared_record(std::string_view text);

// Where the record lives in the credential store. Every app of the platform uses these.
struct SharedRecordKey {
  std::string service;
  std::string user;
};
SharedRecordKey shared_record_key();

}  // namespace signin
