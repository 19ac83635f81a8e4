/*
 * Finds, reads, writes and deletes Secret Service items by their D-Bus object paths, mixing
 * libsecret calls with direct calls on the same connection. A session comes from open; after that
 * an item passes from find through unlock to secret_of, replace_secret or remove, while create
 * needs no item. Those last steps do not look at the locked flag, so unlocking in time is up to
 * the caller. The path of the default collection is remembered between calls, and failures come
 * back as text.
 */
#include "secret_session.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "credential_client.h"

namespace signin::detail {
namespace {

constexpr const char* kBusName = "org.freedesktop.secrets";
constexpr const char* kCollectionInterface = "org.freedesktop.Secret.Collection";
constexpr const char* kItemInterface = "org.freedesktop.Secret.Item";
// Bounds the wait in the destructor; the direct calls made through call use the default D-Bus
// timeout instead.
constexpr int kCloseTimeoutMs = 2000;
// Compared as a whole with the name libsecret reports for the session, so every other algorithm
// counts as a refusal.
constexpr std::string_view kEncryptedTransfer = "dh-ietf1024-sha256-aes128-cbc-pkcs7";

// No schema: the table holds exactly the attributes the item is found by, nothing of
// libsecret's own. The strings must outlive the table.
HashTablePtr attribute_table(std::initializer_list<std::pair<const char*, const std::string*>> entries) {
  // Created without destroy functions: the table borrows names and values and frees neither.
  HashTablePtr table(g_hash_table_new(g_str_hash, g_str_equal));
  for (const auto& [name, value] : entries) {
    g_hash_table_insert(table.get(), const_cast<char*>(name), const_cast<char*>(value->c_str()));
  }
  return table;
}

// The same attributes as the a{ss} a D-Bus call takes.
GVariant* attribute_dictionary(std::initializer_list<std::pair<const char*, const std::string*>> entries) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{ss}"));
  for (const auto& [name, value] : entries) g_variant_builder_add(&builder, "{ss}", name, value->c_str());
  // The result is a floating reference that holds its own copies of the strings. Whoever receives
  // it must sink it, as g_variant_new_tuple and g_variant_ref_sink do.
  return g_variant_builder_end(&builder);
}

// g_strv_length does not accept null, so a list that was never filled in counts as empty here.
std::size_t count_of(gchar** paths) noexcept { return paths ? g_strv_length(paths) : 0; }

// The path is read only when the count is exactly 1, so callers may pass null with any other
// count.
telmi::expected<FoundItem, std::string> exactly_one(std::size_t count, const char* path, bool locked) {
  if (count == 0) return FoundItem{NoItem{}};
  if (count > 1) {
    return telmi::unexpected(std::to_string(count) + " items in the Secret Service match the entry");
  }
  return FoundItem{ItemPath{path, locked}};
}

void unref_variant(gpointer value) noexcept { g_variant_unref(static_cast<GVariant*>(value)); }

}  // namespace

telmi::expected<SecretSession, std::string> SecretSession::open() {
  // A service object of our own (not libsecret's shared one) with a session of its own, which
  // the destructor closes: nothing stays open between operations.
  ErrorOut error;
  GObjectPtr<SecretService> service(
      secret_service_open_sync(SECRET_TYPE_SERVICE, kBusName, SECRET_SERVICE_OPEN_SESSION, nullptr, error.out()));
  if (!service) return telmi::unexpected(std::string(error.message()));
  // Wrapped before the algorithm is checked, so that the early return below also runs the
  // destructor and closes the session just opened.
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
  // A session that has been moved from holds no service and has nothing to close.
  if (!service_) return;
  if (const char* path = secret_service_get_session_dbus_path(service_.get())) {
    auto* proxy = reinterpret_cast<GDBusProxy*>(service_.get());
    // The reply and any error are ignored, since a destructor has nobody to report to. The
    // no-auto-start flag keeps this call from launching a service that has already gone.
    GVariant* reply = g_dbus_connection_call_sync(g_dbus_proxy_get_connection(proxy), g_dbus_proxy_get_name(proxy),
                                                  path, "org.freedesktop.Secret.Session", "Close", nullptr, nullptr,
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, kCloseTimeoutMs, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
  }
}

// Takes over a floating parameters value, so callers do not free what they pass in. A reply whose
// type differs from reply_type comes back as an error, which lets callers unpack the reply without
// checking its outer shape.
telmi::expected<VariantPtr, std::string> SecretSession::call(const char* object_path, const char* interface,
                                                             const char* method, GVariant* parameters,
                                                             const GVariantType* reply_type) {
  // SecretService derives from GDBusProxy, so the same object supplies the connection and the bus
  // name.
  auto* proxy = reinterpret_cast<GDBusProxy*>(service_.get());
  ErrorOut error;
  VariantPtr reply(g_dbus_connection_call_sync(g_dbus_proxy_get_connection(proxy), g_dbus_proxy_get_name(proxy),
                                               object_path, interface, method, parameters, reply_type,
                                               G_DBUS_CALL_FLAGS_NONE, -1, nullptr, error.out()));
  if (!reply) return telmi::unexpected(std::string(error.message()));
  return reply;
}

telmi::expected<bool, std::string> SecretSession::is_locked(const char* object_path, const char* interface) {
  auto reply = call(object_path, "org.freedesktop.DBus.Properties", "Get",
                    g_variant_new("(ss)", interface, "Locked"), G_VARIANT_TYPE("(v)"));
  if (!reply) return telmi::unexpected(std::move(reply.error()));
  GVariant* boxed = nullptr;
  g_variant_get(reply->get(), "(v)", &boxed);
  const VariantPtr value(boxed);
  // The reply type fixes only the outer box, not what is inside, and g_variant_get_boolean may be
  // used on a boolean alone.
  if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE("b"))) {
    return telmi::unexpected(std::string("the Secret Service answered an unexpected lock state"));
  }
  return g_variant_get_boolean(value.get()) != FALSE;
}

telmi::expected<std::optional<std::string>, std::string> SecretSession::default_collection() {
  // The outer optional tells whether the service was asked, the inner one whether it named a
  // collection. A missing default is therefore remembered as well, while a failed lookup is not
  // and will be tried again.
  if (default_collection_) return *default_collection_;
  ErrorOut error;
  GCharPtr path(secret_service_read_alias_dbus_path_sync(service_.get(), "default", nullptr, error.out()));
  if (error) return telmi::unexpected(std::string(error.message()));
  default_collection_.emplace(path ? std::optional<std::string>(path.get()) : std::nullopt);
  return *default_collection_;
}

telmi::expected<FoundItem, std::string> SecretSession::find(const ItemCoordinates& where) {
  // The views need not end in a NUL, which the C strings below require. These copies also have to
  // outlive the attribute table that points into them.
  const std::string service(where.service), user(where.user), target(where.target);
  const auto by_target = attribute_table({{"service", &service}, {"username", &user}, {"target", &target}});
  gchar** unlocked = nullptr;
  gchar** locked = nullptr;
  ErrorOut error;
  secret_service_search_for_dbus_paths_sync(service_.get(), nullptr, by_target.get(), nullptr, &unlocked, &locked,
                                            error.out());
  // Both lists get their owners before the error check, so the early return frees them too.
  const StrvPtr unlocked_owner(unlocked), locked_owner(locked);
  if (error) return telmi::unexpected(std::string(error.message()));
  // Locked and unlocked matches count together: one of each makes 2, which exactly_one reports as
  // a failure instead of preferring the unlocked item.
  if (const std::size_t count = count_of(unlocked) + count_of(locked); count > 0) {
    const bool is_unlocked = count_of(unlocked) > 0;
    return exactly_one(count, is_unlocked ? unlocked[0] : locked[0], !is_unlocked);
  }

  auto collection = default_collection();
  if (!collection) return telmi::unexpected(std::move(collection.error()));
  if (!*collection) return FoundItem{NoItem{}};
  // The target is left out, so this also matches items that carry no such attribute. It runs only
  // after the search with all three attributes found nothing.
  GVariant* by_user = attribute_dictionary({{"service", &service}, {"username", &user}});
  auto reply = call((*collection)->c_str(), kCollectionInterface, "SearchItems", g_variant_new_tuple(&by_user, 1),
                    G_VARIANT_TYPE("(ao)"));
  if (!reply) return telmi::unexpected(std::move(reply.error()));
  gchar** in_default = nullptr;
  // This format makes a newly allocated, null-terminated list, which the owner on the next line
  // frees.
  g_variant_get(reply->get(), "(^ao)", &in_default);
  const StrvPtr in_default_owner(in_default);
  const std::size_t count = count_of(in_default);
  // Zero or several matches are settled without a path; only a single match is worth the extra
  // call for its lock state.
  if (count != 1) return exactly_one(count, nullptr, false);
  // This search does not tell locked items apart, so the item says for itself.
  auto item_locked = is_locked(in_default[0], kItemInterface);
  if (!item_locked) return telmi::unexpected(std::move(item_locked.error()));
  return exactly_one(count, in_default[0], *item_locked);
}

telmi::expected<void, std::string> SecretSession::unlock_path(const char* object_path) {
  // libsecret takes a list of paths that ends in null.
  const gchar* paths[] = {object_path, nullptr};
  gchar** unlocked = nullptr;
  ErrorOut error;
  secret_service_unlock_dbus_paths_sync(service_.get(), paths, nullptr, &unlocked, error.out());
  const StrvPtr unlocked_owner(unlocked);
  if (error) return telmi::unexpected(std::string(error.message()));
  // A call can end without an error and still have unlocked nothing, so the returned list decides.
  if (count_of(unlocked) == 0) return telmi::unexpected(std::string("the Secret Service did not unlock the entry"));
  return {};
}

telmi::expected<void, std::string> SecretSession::unlock(const ItemPath& item) {
  if (!item.locked) return {};
  return unlock_path(item.path.c_str());
}

telmi::expected<std::string, std::string> SecretSession::secret_of(const ItemPath& item) {
  ErrorOut error;
  SecretValuePtr value(secret_service_get_secret_for_dbus_path_sync(service_.get(), item.path.c_str(), nullptr,
                                                                    error.out()));
  if (error) return telmi::unexpected(std::string(error.message()));
  // No value and no error can come together, which is why this is checked apart from the error.
  if (!value) return telmi::unexpected(std::string("the Secret Service returned no secret for the entry"));
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  // Built with the explicit length, so NUL bytes inside the secret are kept.
  return bytes ? std::string(bytes, length) : std::string();
}

telmi::expected<void, std::string> SecretSession::replace_secret(const ItemPath& item, std::string_view secret) {
  SecretValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), kSecretContentType));
  // The secret is encrypted with this session's key, so the encoded value is of use only within
  // this session.
  GVariant* encoded = secret_service_encode_dbus_secret(service_.get(), value.get());
  if (!encoded) return telmi::unexpected(std::string("the secret could not be encrypted for the Secret Service"));
  // Our own reference keeps the value alive while the parameter tuple, which holds another, is
  // used up by the call.
  const VariantPtr encoded_owner(g_variant_ref_sink(encoded));
  auto reply = call(item.path.c_str(), kItemInterface, "SetSecret", g_variant_new_tuple(&encoded, 1), G_VARIANT_TYPE("()"));
  if (!reply) return telmi::unexpected(std::move(reply.error()));
  return {};
}

telmi::expected<void, std::string> SecretSession::remove(const ItemPath& item) {
  ErrorOut error;
  // The return value alone tells success from failure; the error only supplies the text.
  if (!secret_service_delete_item_dbus_path_sync(service_.get(), item.path.c_str(), nullptr, error.out())) {
    return telmi::unexpected(std::string(error.message()));
  }
  return {};
}

telmi::expected<void, std::string> SecretSession::create(const ItemCoordinates& where, std::string_view secret) {
  auto collection = default_collection();
  if (!collection) return telmi::unexpected(std::move(collection.error()));
  if (!*collection) return telmi::unexpected(std::string("the Secret Service has no default collection"));
  const char* collection_path = (*collection)->c_str();
  // A new item can only go into an unlocked collection, so the lock is dealt with before any item
  // data is put together.
  auto locked = is_locked(collection_path, kCollectionInterface);
  if (!locked) return telmi::unexpected(std::move(locked.error()));
  if (*locked) {
    if (auto unlocked = unlock_path(collection_path); !unlocked) return unlocked;
  }
  const std::string service(where.service), user(where.user), target(where.target);
  const std::string application(kCredentialClientTag);
  // With user u, service s and target t the label starts with "u@s:t", followed by the client's
  // name and version in brackets.
  const std::string label = user + "@" + service + ":" + target + " (" + std::string(kCredentialClientName) +
                            " " + std::string(kCredentialClientVersion) + ")";
  // The keys are literals and need no freeing; the values are released through unref_variant, so
  // each one must be sunk before it goes in.
  HashTablePtr properties(g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, unref_variant));
  g_hash_table_insert(properties.get(), const_cast<char*>("org.freedesktop.Secret.Item.Label"),
                      g_variant_ref_sink(g_variant_new_string(label.c_str())));
  // find still matches an item with the additional application attribute, because a search asks
  // only that the named attributes agree.
  g_hash_table_insert(properties.get(), const_cast<char*>("org.freedesktop.Secret.Item.Attributes"),
                      g_variant_ref_sink(attribute_dictionary({{"service", &service},
                                                               {"username", &user},
                                                               {"target", &target},
                                                               {"application", &application}})));
  SecretValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), kSecretContentType));
  ErrorOut error;
  // Without the replace flag an existing item with the same attributes stays beside the new one.
  // Creating the same entry twice would leave 2 matches, which find refuses, so look for an item
  // first.
  GCharPtr item(secret_service_create_item_dbus_path_sync(service_.get(), collection_path, properties.get(),
                                                          value.get(), SECRET_ITEM_CREATE_NONE, nullptr, error.out()));
  if (!item) return telmi::unexpected(std::string(error.message()));
  return {};
}

}  // namespace signin::detail
