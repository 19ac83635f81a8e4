/*
 * Exchanges a stored sign-in for an address that opens the page signed in. start_handoff builds
 * the real steps and turns each failure into the plain start address plus a log word, so start-up
 * continues either way. run_handoff holds the decisions and reaches storage, lock and platform
 * only through HandoffSteps. Its order matters: marker, lock, record, refresh, store, ticket, with
 * the lock held from before the record is read until the return.
 */
#include "signin/handoff.h"

#include <utility>

#include "setup/signin_hooks.h"
#include "signin/context.h"
#include "signin/directory.h"
#include "signin/last_seen.h"
#include "signin/signin_log.h"
#include "signin/url.h"
#include "startup/shared_signin_switch.h"

namespace telmi {

std::string_view handoff_failure_word(HandoffFailure failure) noexcept {
  switch (failure) {
    case HandoffFailure::NoRecord: return "no-record";
    case HandoffFailure::Refused: return "refused";
    case HandoffFailure::Offline: return "offline";
    case HandoffFailure::Busy: return "busy";
    // NoVault shares the return below, which also gives a word to a value outside the enumerators.
    case HandoffFailure::NoVault: break;
  }
  return "no-vault";
}

namespace {

// A refused token is dead everywhere: the record goes so that no app tries it again. Any other
// failure may pass, so the record stays for the next start.
HandoffFailure after_platform_failure(HandoffSteps& steps, signin::NetErrorKind kind) {
  if (kind != signin::NetErrorKind::Refused) return HandoffFailure::Offline;
  steps.delete_record();
  return HandoffFailure::Refused;
}

// Releases the lock on every way out of run_handoff once it is taken. It is created only after
// lock() succeeded, and the steps object must outlive it.
class LockScope {
 public:
  explicit LockScope(HandoffSteps& steps) noexcept : steps_(steps) {}
  ~LockScope() { steps_.unlock(); }
  LockScope(const LockScope&) = delete;
  LockScope& operator=(const LockScope&) = delete;

 private:
  HandoffSteps& steps_;
};

// The hand-off on the shared sign-in library, with one context for the whole hand-off.
class LibrarySteps final : public HandoffSteps {
 public:
  explicit LibrarySteps(signin::SigninContext context) : context_(std::move(context)) {}

  std::int64_t read_signed_out_at() override { return signin::read_signed_out_at(context_.dir); }
  bool lock() override {
    auto taken = signin::acquire_device_lock(context_.dir, context_.lock_wait);
    if (!taken) return false;
    lock_.emplace(std::move(*taken));
    return true;
  }
  void unlock() override { lock_.reset(); }
  telmi::expected<std::optional<signin::SharedRecord>, signin::StoreError> read_record() override {
    return signin::read_shared_record(context_.key);
  }
  telmi::expected<signin::SessionTokens, signin::NetErrorKind> refresh(std::string_view refresh_token) override {
    return signin::refresh_session(context_.client, refresh_token);
  }
  bool store(std::string_view record_json) override {
    return signin::store_shared_record(context_.key, record_json).has_value();
  }
  void delete_record() override { (void)signin::delete_shared_record(context_.key); }
  telmi::expected<std::string, signin::NetErrorKind> mint_ticket(std::string_view access_token) override {
    return signin::mint_ticket(context_.client, access_token);
  }

 private:
  signin::SigninContext context_;
  // Declared after context_, so a lock still held is released before the context is destroyed.
  std::optional<signin::DeviceLock> lock_;
};

}  // namespace

telmi::expected<std::string, HandoffFailure> run_handoff(HandoffSteps& steps, std::string_view start_address) {
  // Whatever follows, sign-outs older than this start are not this process's to act on.
  last_seen_signed_out_at().exchange(steps.read_signed_out_at());

  if (!steps.lock()) return telmi::unexpected(HandoffFailure::Busy);
  const LockScope locked(steps);

  auto stored = steps.read_record();
  if (!stored) return telmi::unexpected(HandoffFailure::NoVault);
  // An empty store is an ordinary result, told apart from a store that could not be read.
  if (!stored->has_value()) return telmi::unexpected(HandoffFailure::NoRecord);
  const signin::SharedRecord& record = **stored;

  auto tokens = steps.refresh(record.refresh_token());
  if (!tokens) return telmi::unexpected(after_platform_failure(steps, tokens.error()));

  // The new record keeps the user id and takes the refresh token just received. It is stored
  // before the ticket is requested, so an offline failure at that later step still leaves the new
  // token for the next start.
  const auto rotated = signin::SharedRecord::create(record.user_id(), tokens->refresh_token);
  if (!rotated) return telmi::unexpected(HandoffFailure::NoVault);
  if (!steps.store(rotated->to_json())) return telmi::unexpected(HandoffFailure::NoVault);

  // A refusal here deletes the record that was stored a moment ago; any other failure keeps it.
  auto ticket = steps.mint_ticket(tokens->access_token);
  if (!ticket) return telmi::unexpected(after_platform_failure(steps, ticket.error()));

  return signin::session_handoff_url(*ticket, signin::path_of(start_address));
}

std::string start_handoff(const std::string& start_address) {
  if (!shared_signin_enabled()) {
    signin_log("start: off");
    return start_address;
  }
  // The context, and with it the HTTP client, lives until after the log line.
  LibrarySteps steps(signin::make_signin_context());
  // The device lock is already released when this returns, so it is not held while the outcome is
  // logged.
  auto handoff = run_handoff(steps, start_address);
  if (!handoff) {
    signin_log("start: own sign-in (" + std::string(handoff_failure_word(handoff.error())) + ")");
    return start_address;
  }
  signin_log("start: shared session \u2192 ticket hand-off");
  return std::move(*handoff);
}

}  // namespace telmi
