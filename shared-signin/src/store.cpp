/*
 * Keeps the shared sign-in record as one text secret in the Secret Service. The three free
 * functions at the end turn a SharedRecordKey into a CredentialEntry, call it, and reduce its
 * errors to StoreError. Each entry method opens its own session through open_item, so no state is
 * carried from one call to the next. An absent entry has its own error kind, and that distinction
 * decides what reading and deleting report.
 */
#include "signin/store.h"

#include "secret_session.h"
#include "signin/text.h"

namespace signin {
namespace {

using detail::ItemPath;
using detail::NoItem;
using detail::SecretSession;
using EntryError = CredentialEntry::Error;

constexpr std::string_view kDefaultTarget = "default";

telmi::unexpected<EntryError> other(std::string text) {
  return telmi::unexpected(EntryError{EntryError::Kind::Other, std::move(text)});
}

telmi::unexpected<EntryError> no_entry() {
  return telmi::unexpected(EntryError{EntryError::Kind::NoEntry, "no matching entry in the Secret Service"});
}

// Opens a session, finds the entry's item and unlocks it; no item when the entry has none.
struct OpenItem {
  // Travels with the item because callers go on to read, replace or remove the item through this
  // same session.
  SecretSession session;
  std::optional<ItemPath> item;
};

telmi::expected<OpenItem, EntryError> open_item(const CredentialEntry& entry) {
  auto session = SecretSession::open();
  if (!session) return other(std::move(session.error()));
  auto found = session->find({entry.service(), entry.user(), entry.target()});
  if (!found) return other(std::move(found.error()));
  // A missing item is a success here, since set_text must go on to create one; get_text and remove
  // turn it into NoEntry themselves.
  if (std::holds_alternative<NoItem>(*found)) return OpenItem{std::move(*session), std::nullopt};
  auto item = std::get<ItemPath>(std::move(*found));
  if (auto unlocked = session->unlock(item); !unlocked) return other(std::move(unlocked.error()));
  return OpenItem{std::move(*session), std::move(item)};
}

StoreError store_error(EntryError error) { return StoreError{std::move(error.text)}; }

}  // namespace

telmi::expected<std::string, EntryError> CredentialEntry::get_text() const {
  auto open = open_item(*this);
  if (!open) return telmi::unexpected(std::move(open.error()));
  if (!open->item) return no_entry();
  auto secret = open->session.secret_of(*open->item);
  if (!secret) return other(std::move(secret.error()));
  // Reported as Other, not NoEntry, so read_shared_record fails on such a secret instead of
  // claiming that there is no record.
  if (!is_valid_utf8(*secret)) return other("the entry's secret is not valid UTF-8");
  return std::move(*secret);
}

telmi::expected<void, EntryError> CredentialEntry::set_text(std::string_view text) const {
  auto open = open_item(*this);
  if (!open) return telmi::unexpected(std::move(open.error()));
  // An item that was found gets its secret replaced; a new one is created, under the same three
  // attributes that open_item searches by, only when the search found none.
  auto written = open->item ? open->session.replace_secret(*open->item, text)
                            : open->session.create({service_, user_, target_}, text);
  if (!written) return other(std::move(written.error()));
  return {};
}

telmi::expected<void, EntryError> CredentialEntry::remove() const {
  auto open = open_item(*this);
  if (!open) return telmi::unexpected(std::move(open.error()));
  if (!open->item) return no_entry();
  if (auto removed = open->session.remove(*open->item); !removed) return other(std::move(removed.error()));
  return {};
}

telmi::expected<CredentialEntry, StoreError> open_credential_entry(const SharedRecordKey& key) {
  // Checked before any session is opened, so reading, storing and deleting all fail with this text
  // on an incomplete key.
  if (key.service.empty() || key.user.empty()) {
    return telmi::unexpected(StoreError{"a credential entry needs a service and a user"});
  }
  return CredentialEntry(key.service, key.user, std::string(kDefaultTarget));
}

telmi::expected<std::optional<SharedRecord>, StoreError> read_shared_record(const SharedRecordKey& key) {
  auto entry = open_credential_entry(key);
  if (!entry) return telmi::unexpected(std::move(entry.error()));
  auto text = entry->get_text();
  if (!text) {
    // Only NoEntry means "no record". Other failures stay errors, so sign_out_shared can answer
    // no_vault rather than take an unreachable store for a signed-out state.
    if (text.error().kind == EntryError::Kind::NoEntry) return std::optional<SharedRecord>();
    return telmi::unexpected(store_error(std::move(text.error())));
  }
  return parse_shared_record(*text);
}

telmi::expected<void, StoreError> store_shared_record(const SharedRecordKey& key, std::string_view text) {
  auto entry = open_credential_entry(key);
  if (!entry) return telmi::unexpected(std::move(entry.error()));
  if (auto stored = entry->set_text(text); !stored) return telmi::unexpected(store_error(std::move(stored.error())));
  return {};
}

telmi::expected<void, StoreError> delete_shared_record(const SharedRecordKey& key) {
  auto entry = open_credential_entry(key);
  if (!entry) return telmi::unexpected(std::move(entry.error()));
  auto removed = entry->remove();
  // Deleting what is not there succeeds, which lets sign_out_shared call this whether or not it
  // read a record, and makes a repeated call harmless.
  if (!removed && removed.error().kind != EntryError::Kind::NoEntry) {
    return telmi::unexpected(store_error(std::move(removed.error())));
  }
  return {};
}

}  // namespace signin
