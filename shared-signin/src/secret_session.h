// One conversation with the Secret Service: a service object and an encrypted session of its
// own, the session closed when the object goes.
#pragma once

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
using FoundItem = std::variant<NoItem, GObjectPtr<SecretItem>>;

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
  telmi::expected<void, std::string> unlock(SecretItem* item);
  // Creates the item in the default collection, unlocking that collection first.
  telmi::expected<void, std::string> create(const ItemCoordinates& where, std::string_view secret);

 private:
  explicit SecretSession(GObjectPtr<SecretService> service) noexcept : service_(std::move(service)) {}
  telmi::expected<void, std::string> unlock_object(gpointer object);
  telmi::expected<GObjectPtr<SecretCollection>, std::string> default_collection();

  GObjectPtr<SecretService> service_;
};

// The secret's content type; the record is stored as text.
inline constexpr const char* kSecretContentType = "text/plain";

}  // namespace signin::detail
