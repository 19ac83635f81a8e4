#include "secret_session.h"

#include <string>

#include "credential_client.h"

namespace signin::detail {
namespace {

constexpr const char* kBusName = "org.freedesktop.secrets";
constexpr int kCloseTimeoutMs = 2000;
constexpr std::string_view kEncryptedTransfer = "dh-ietf1024-sha256-aes128-cbc-pkcs7";

// No schema: the table holds exactly the attributes the item is found by, nothing of
// libsecret's own. The strings must outlive the table.
HashTablePtr attribute_table(std::initializer_list<std::pair<const char*, const std::string*>> entries) {
  HashTablePtr table(g_hash_table_new(g_str_hash, g_str_equal));
  for (const auto& [name, value] : entries) {
    g_hash_table_insert(table.get(), const_cast<char*>(name), const_cast<char*>(value->c_str()));
  }
  return table;
}


telmi::expected<FoundItem, std::string> exactly_one(ObjectListPtr items) {
  const guint count = g_list_length(items.get());
  if (count == 0) return FoundItem{NoItem{}};
  if (count > 1) {
    return telmi::unexpected(std::to_string(count) + " items in the Secret Service match the entry");
  }
  auto* item = static_cast<SecretItem*>(g_object_ref(items->data));
  return FoundItem{GObjectPtr<SecretItem>(item)};
}

}  // namespace

telmi::expected<SecretSession, std::string> SecretSession::open() {
  // A service object of our own (not libsecret's shared one) with a session of its own, which
  // the destructor closes: nothing stays open between operations.
  ErrorOut error;
  GObjectPtr<SecretService> service(
      secret_service_open_sync(SECRET_TYPE_SERVICE, kBusName, SECRET_SERVICE_OPEN_SESSION, nullptr, error.out()));
  if (!service) return telmi::unexpected(std::string(error.message()));
  SecretSession session(std::move(service));
  // libsecret falls back to plain transfer when the service refuses the encrypted one; the
  // record is then not sent at all.
  const char* algorithm = secret_service_get_session_algorithms(session.service_.get());
  if (!algorithm || std::string_view(algorithm) != kEncryptedTransfer) {
    return telmi::unexpected(std::string("the Secret Service did not agree to an encrypted transfer"));
  }
  return session;
}

SecretSession::~SecretSession() {
  if (!service_) return;
  if (const char* path = secret_service_get_session_dbus_path(service_.get())) {
    auto* proxy = reinterpret_cast<GDBusProxy*>(service_.get());
    GVariant* reply = g_dbus_connection_call_sync(g_dbus_proxy_get_connection(proxy), g_dbus_proxy_get_name(proxy),
                                                  path, "org.freedesktop.Secret.Session", "Close", nullptr, nullptr,
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, kCloseTimeoutMs, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
  }
}

telmi::expected<GObjectPtr<SecretCollection>, std::string> SecretSession::default_collection() {
  ErrorOut error;
  GObjectPtr<SecretCollection> collection(
      secret_collection_for_alias_sync(service_.get(), "default", SECRET_COLLECTION_NONE, nullptr, error.out()));
  if (error) return telmi::unexpected(std::string(error.message()));
  return collection;  // empty when no collection has the alias
}

telmi::expected<FoundItem, std::string> SecretSession::find(const ItemCoordinates& where) {
  const std::string service(where.service), user(where.user), target(where.target);
  ErrorOut error;
  const auto by_target = attribute_table({{"service", &service}, {"username", &user}, {"target", &target}});
  ObjectListPtr items(secret_service_search_sync(service_.get(), nullptr, by_target.get(), SECRET_SEARCH_ALL,
                                                 nullptr, error.out()));
  if (error) return telmi::unexpected(std::string(error.message()));
  if (items) return exactly_one(std::move(items));

  auto collection = default_collection();
  if (!collection) return telmi::unexpected(std::move(collection.error()));
  if (!*collection) return FoundItem{NoItem{}};
  const auto by_user = attribute_table({{"service", &service}, {"username", &user}});
  ObjectListPtr in_default(secret_collection_search_sync(collection->get(), nullptr, by_user.get(),
                                                         SECRET_SEARCH_ALL, nullptr, error.out()));
  if (error) return telmi::unexpected(std::string(error.message()));
  return exactly_one(std::move(in_default));
}

telmi::expected<void, std::string> SecretSession::unlock_object(gpointer object) {
  GList single{object, nullptr, nullptr};
  GList* unlocked = nullptr;
  ErrorOut error;
  secret_service_unlock_sync(service_.get(), &single, nullptr, &unlocked, error.out());
  ObjectListPtr unlocked_owner(unlocked);
  if (error) return telmi::unexpected(std::string(error.message()));
  if (!unlocked) return telmi::unexpected(std::string("the Secret Service did not unlock the entry"));
  return {};
}

telmi::expected<void, std::string> SecretSession::unlock(SecretItem* item) {
  if (!secret_item_get_locked(item)) return {};
  return unlock_object(item);
}

telmi::expected<void, std::string> SecretSession::create(const ItemCoordinates& where, std::string_view secret) {
  auto collection = default_collection();
  if (!collection) return telmi::unexpected(std::move(collection.error()));
  if (!*collection) return telmi::unexpected(std::string("the Secret Service has no default collection"));
  if (secret_collection_get_locked(collection->get())) {
    if (auto unlocked = unlock_object(collection->get()); !unlocked) return unlocked;
  }
  const std::string service(where.service), user(where.user), target(where.target);
  const std::string application(kCredentialClientTag);
  const auto attributes = attribute_table(
      {{"service", &service}, {"username", &user}, {"target", &target}, {"application", &application}});
  const std::string label = user + "@" + service + ":" + target + " (" + std::string(kCredentialClientName) +
                            " " + std::string(kCredentialClientVersion) + ")";
  SecretValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), kSecretContentType));
  ErrorOut error;
  GObjectPtr<SecretItem> item(secret_item_create_sync(collection->get(), nullptr, attributes.get(), label.c_str(),
                                                      value.get(), SECRET_ITEM_CREATE_NONE, nullptr, error.out()));
  if (!item) return telmi::unexpected(std::string(error.message()));
  return {};
}

}  // namespace signin::detail
