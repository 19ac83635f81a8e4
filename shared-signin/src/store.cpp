#include "signin/store.h"

#include "secret_session.h"
#include "text.h"

namespace signin {
namespace {

using detail::FoundItem;
using detail::GObjectPtr;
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

// Opens a session, finds the entry's item and unlocks it; NoEntry when there is none.
struct OpenItem {
  SecretSession session;
  GObjectPtr<SecretItem> item;  // empty when the entry has no item
};

telmi::expected<OpenItem, EntryError> open_item(const CredentialEntry& entry) {
  auto session = SecretSession::open();
  if (!session) return other(std::move(session.error()));
  auto found = session->find({entry.service(), entry.user(), entry.target()});
  if (!found) return other(std::move(found.error()));
  if (std::holds_alternative<NoItem>(*found)) return OpenItem{std::move(*session), nullptr};
  auto item = std::get<GObjectPtr<SecretItem>>(std::move(*found));
  if (auto unlocked = session->unlock(item.get()); !unlocked) return other(std::move(unlocked.error()));
  return OpenItem{std::move(*session), std::move(item)};
}

StoreError store_error(EntryError error) { return StoreError{std::move(error.text)}; }

}  // namespace

telmi::expected<std::string, EntryError> CredentialEntry::get_text() const {
  auto open = open_item(*this);
  if (!open) return telmi::unexpected(std::move(open.error()));
  if (!open->item) return no_entry();
  detail::ErrorOut error;
  if (!secret_item_load_secret_sync(open->item.get(), nullptr, error.out())) return other(error.message());
  detail::SecretValuePtr value(secret_item_get_secret(open->item.get()));
  if (!value) return other("the Secret Service returned no secret for the entry");
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  const std::string_view secret(bytes ? bytes : "", bytes ? length : 0);
  if (!detail::is_valid_utf8(secret)) return other("the entry's secret is not valid UTF-8");
  return std::string(secret);
}

telmi::expected<void, EntryError> CredentialEntry::set_text(std::string_view text) const {
  auto open = open_item(*this);
  if (!open) return telmi::unexpected(std::move(open.error()));
  if (!open->item) {
    if (auto created = open->session.create({service_, user_, target_}, text); !created) {
      return other(std::move(created.error()));
    }
    return {};
  }
  detail::SecretValuePtr value(
      secret_value_new(text.data(), static_cast<gssize>(text.size()), detail::kSecretContentType));
  detail::ErrorOut error;
  if (!secret_item_set_secret_sync(open->item.get(), value.get(), nullptr, error.out())) return other(error.message());
  return {};
}

telmi::expected<void, EntryError> CredentialEntry::remove() const {
  auto open = open_item(*this);
  if (!open) return telmi::unexpected(std::move(open.error()));
  if (!open->item) return no_entry();
  detail::ErrorOut error;
  if (!secret_item_delete_sync(open->item.get(), nullptr, error.out())) return other(error.message());
  return {};
}

telmi::expected<CredentialEntry, StoreError> open_credential_entry(const SharedRecordKey& key) {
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
  if (!removed && removed.error().kind != EntryError::Kind::NoEntry) {
    return telmi::unexpected(store_error(std::move(removed.error())));
  }
  return {};
}

}  // namespace signin
