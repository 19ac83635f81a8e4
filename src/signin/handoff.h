// The start-up hand-off: a stored shared sign-in becomes a one-time ticket that the main window
// redeems on the platform's session page, so the page starts signed in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "signin/http_client.h"
#include "signin/net.h"
#include "signin/record.h"
#include "signin/store.h"
#include "telmi/expected.h"

namespace telmi {

// Why no hand-off happened.
enum class HandoffFailure { NoRecord, Refused, Offline, Busy, NoVault };

// The word the log line carries: "no-record", "refused", "offline", "busy", "no-vault".
std::string_view handoff_failure_word(HandoffFailure failure) noexcept;

// What the hand-off does to the outside world, one call per step, so that its decisions can be
// followed without a keyring or a platform.
class HandoffSteps {
 public:
  virtual ~HandoffSteps() = default;
  virtual std::int64_t read_signed_out_at() = 0;
  virtual bool lock() = 0;  // false: the device lock was not taken
  virtual void unlock() = 0;
  virtual telmi::expected<std::optional<signin::SharedRecord>, signin::StoreError> read_record() = 0;
  virtual telmi::expected<signin::SessionTokens, signin::NetErrorKind> refresh(std::string_view refresh_token) = 0;
  virtual bool store(std::string_view record_json) = 0;
  virtual void delete_record() = 0;  // its own outcome does not matter
  virtual telmi::expected<std::string, signin::NetErrorKind> mint_ticket(std::string_view access_token) = 0;
};

// Takes the marker value as known, then under the device lock rotates the stored refresh token,
// stores the rotated record and mints a ticket with the new access token. The lock is released
// before this returns. Success: the hand-off address for `start_address`.
telmi::expected<std::string, HandoffFailure> run_handoff(HandoffSteps& steps, std::string_view start_address);

}  // namespace telmi
