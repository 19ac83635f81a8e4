// The shared record in the desktop's Secret Service credential store. Every operation opens
// its own bus connection and encrypted session and closes them before it returns; nothing is
// logged and no lock is taken (callers that change the record hold the device lock).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "signin/record.h"
#include "telmi/expected.h"

namespace signin {

// A failure of the credential store, with the store's own description.
struct StoreError {
  std::string text;
};

// One entry of the store: the single item that carries the entry's service, user and target.
class CredentialEntry {
 public:
  struct Error {
    enum class Kind { NoEntry, Other };
    Kind kind;
    std::string text;
  };

  // The secret as text; a secret that is not valid UTF-8 is an Other failure, not a missing entry.
  [[nodiscard]] telmi::expected<std::string, Error> get_text() const;
  // Replaces the found item's secret, or creates the item in the default collection.
  [[nodiscard]] telmi::expected<void, Error> set_text(std::string_view text) const;
  [[nodiscard]] telmi::expected<void, Error> remove() const;

  const std::string& service() const noexcept { return service_; }
  const std::string& user() const noexcept { return user_; }
  const std::string& target() const noexcept { return target_; }

 private:
  friend telmi::expected<CredentialEntry, StoreError> open_credential_entry(const SharedRecordKey& key);
  CredentialEntry(std::string service, std::string user, std::string target)
      : service_(std::move(service)), user_(std::move(user)), target_(std::move(target)) {}

  std::string service_;
  std::string user_;
  std::string target_;
};

[[nodiscard]] telmi::expected<CredentialEntry, StoreError> open_credential_entry(const SharedRecordKey& key);

// The stored record; none when there is no entry or its secret is not an acceptable record.
[[nodiscard]] telmi::expected<std::optional<SharedRecord>, StoreError> read_shared_record(const SharedRecordKey& key);
// `text` is the record's text form; it replaces whatever the entry held.
[[nodiscard]] telmi::expected<void, StoreError> store_shared_record(const SharedRecordKey& key, std::string_view text);
// Succeeds when there was no entry as well.
[[nodiscard]] telmi::expected<void, StoreError> delete_shared_record(const SharedRecordKey& key);

}  // namespace signin
