// One conversation with the Secret Service: a service object and an encrypted session of its
// own, the session closed when the object goes. Items are handled by their object paths, so
// no per-item or per-collection proxy (each costing a round trip and signal subscriptions) is
// built along the way.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "glib_handles.h"
#include "telmi/expected.h"

namespace signin::detail {

// The coordinates an item is found and created by.
struct ItemCoordinates {
  std::string_view service;
  std::string_view user;
  std::string_view target;
};

struct NoItem {};
// An item by its object path, with whether the service reported it locked.
struct ItemPath {
  std::string path;
  bool locked = false;
};
using FoundItem = std::variant<NoItem, ItemPath>;

class SecretSession {
 public:
  // Connects and negotiates the encrypted transfer; a service that only offers plain
  // transfer is refused rather than sent secrets in the clear.
  static telmi::expected<SecretSession, std::string> open();

  SecretSession(SecretSession&&) noexcept = default;
  SecretSession& operator=(SecretSession&&) noexcept = default;
  ~SecretSession();

  // The one item that carries the coordinates, searched over all collections and then in
  // the default collection by service and user alone; several matches are a failure.
  telmi::expected<FoundItem, std::string> find(const ItemCoordinates& where);
  // Unlocks the item when it is locked (the desktop may prompt; this waits for the answer).
  telmi::expected<void, std::string> unlock(const ItemPath& item);
  // The item's secret, byte for byte as stored.
  telmi::expected<std::string, std::string> secret_of(const ItemPath& item);
  // Replaces the item's secret; its label and attributes stay.
  telmi::expected<void, std::string> replace_secret(const ItemPath& item, std::string_view secret);
  // Deletes the item, through the desktop's prompt when the service asks for one.
  telmi::expected<void, std::string> remove(const ItemPath& item);
  // Creates the item in the default collection, unlocking that collection first.
  telmi::expected<void, std::string> create(const ItemCoordinates& where, std::string_view secret);

 private:
  explicit SecretSession(GObjectPtr<SecretService> service) noexcept : service_(std::move(service)) {}
  telmi::expected<VariantPtr, std::string> call(const char* object_path, const char* interface, const char* method,
                                                GVariant* parameters, const GVariantType* reply_type);
  telmi::expected<bool, std::string> is_locked(const char* object_path, const char* interface);
  telmi::expected<void, std::string> unlock_path(const char* object_path);
  // The path of the collection with the alias "default", none when no collection has it. Asked
  // once per session: finding and then creating in the same operation needs it twice.
  telmi::expected<std::optional<std::string>, std::string> default_collection();

  GObjectPtr<SecretService> service_;
  std::optional<std::optional<std::string>> default_collection_;
};

// The secret's content type; the record is stored as text.
inline constexpr const char* kSecretContentType = "text/plain";

}  // namespace signin::detail
