// Against a real Secret Service: gnome-keyring on a private session bus (session.sh).
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "signin/store.h"

namespace signin {
namespace {

const std::string kToken = "rt-0123456789abcdef";

// Direct access to the keyring, to look at and plant items the way another app would.
class Keyring {
 public:
  Keyring() {
    GError* error = nullptr;
    service_ = secret_service_get_sync(
        static_cast<SecretServiceFlags>(SECRET_SERVICE_OPEN_SESSION | SECRET_SERVICE_LOAD_COLLECTIONS), nullptr, &error);
    // The comma operator frees the error after its message is streamed. ADD_FAILURE does not stop
    // the test, so service_ may stay null, which the destructor allows for.
    if (error) ADD_FAILURE() << error->message, g_error_free(error);
  }
  ~Keyring() {
    if (service_) g_object_unref(service_);
  }

  // Every item carrying the service attribute, whatever else it carries.
  std::vector<SecretItem*> items(const std::string& service) {
    // The table has no free functions: it borrows the strings, so they must outlive the search.
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
    GError* error = nullptr;
    // SEARCH_ALL returns every match where the default is one, which the tests' counts rely on;
    // LOAD_SECRETS lets secret_of read without another call to the service.
    GList* found = secret_service_search_sync(
        service_, nullptr, attributes,
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
        nullptr, &error);
    g_hash_table_unref(attributes);
    if (error) ADD_FAILURE() << error->message, g_error_free(error);
    std::vector<SecretItem*> result;
    for (GList* l = found; l; l = l->next) result.push_back(static_cast<SecretItem*>(l->data));
    // Frees only the list; the item references pass to owned_, and the returned pointers are
    // borrowed from it until forget_items.
    g_list_free(found);
    owned_.insert(owned_.end(), result.begin(), result.end());
    return result;
  }

  void clear(const std::string& service) {
    for (SecretItem* item : items(service)) secret_item_delete_sync(item, nullptr, nullptr);
  }

  // Passes these attributes on with no schema. CREATE_NONE does not replace, so planting the same
  // attributes twice gives two items. The ASSERTs leave only this function; the calling test goes
  // on.
  void plant(const std::map<std::string, std::string>& attrs, std::string_view secret) {
    GError* error = nullptr;
    SecretCollection* collection =
        secret_collection_for_alias_sync(service_, "default", SECRET_COLLECTION_NONE, nullptr, &error);
    ASSERT_TRUE(collection) << (error ? error->message : "no default collection");
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    for (const auto& [name, value] : attrs) {
      g_hash_table_insert(attributes, const_cast<char*>(name.c_str()), const_cast<char*>(value.c_str()));
    }
    // The explicit length lets a secret hold arbitrary bytes, NUL included.
    SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
    SecretItem* item = secret_item_create_sync(collection, nullptr, attributes, "planted", value,
                                               SECRET_ITEM_CREATE_NONE, nullptr, &error);
    secret_value_unref(value);
    g_hash_table_unref(attributes);
    g_object_unref(collection);
    ASSERT_TRUE(item) << error->message;
    g_object_unref(item);
  }

  // Copies into an ordered map, so that tests can compare the whole set at once and an unexpected
  // attribute shows.
  static std::map<std::string, std::string> attributes_of(SecretItem* item) {
    std::map<std::string, std::string> result;
    GHashTable* attributes = secret_item_get_attributes(item);
    GHashTableIter it;
    gpointer name = nullptr, value = nullptr;
    g_hash_table_iter_init(&it, attributes);
    while (g_hash_table_iter_next(&it, &name, &value)) {
      result.emplace(static_cast<const char*>(name), static_cast<const char*>(value));
    }
    g_hash_table_unref(attributes);
    return result;
  }

  static std::string secret_of(SecretItem* item, std::string* content_type = nullptr) {
    SecretValue* value = secret_item_get_secret(item);
    if (!value) return "<none>";
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    // bytes belongs to value, so it is copied before the reference is dropped.
    std::string text(bytes, length);
    if (content_type) *content_type = secret_value_get_content_type(value);
    secret_value_unref(value);
    return text;
  }

  // Invalidates the pointers items() has returned. TearDown calls it last, since clear() searches
  // through items() and adds references of its own.
  void forget_items() {
    for (SecretItem* item : owned_) g_object_unref(item);
    owned_.clear();
  }

 private:
  SecretService* service_ = nullptr;
  std::vector<SecretItem*> owned_;
};

// Clears the service's items before and after each test, so none sees another's leftovers.
class KeyringTest : public testing::Test {
 protected:
  void SetUp() override {
    // A skip here leaves keyring_ empty, and TearDown still runs, hence its check.
    if (!std::getenv("SIGNIN_TEST_SECRET_SERVICE")) GTEST_SKIP() << "needs the keyring session of session.sh";
    keyring_.emplace();
    keyring_->clear(key_.service);
  }
  void TearDown() override {
    if (keyring_) {
      keyring_->clear(key_.service);
      keyring_->forget_items();
    }
  }
  std::string record_text(std::string_view user) const {
    return SharedRecord::create(user, kToken)->to_json();
  }
  SharedRecordKey key_ = shared_record_key();
  // Built only after the environment check, so a skipped test does not contact the keyring.
  std::optional<Keyring> keyring_;
};

TEST_F(KeyringTest, StoreReadReplaceAndDeleteTwice) {
  // Two layers: the outer result says whether the keyring could be read, the inner optional
  // whether a record is there. An absent entry is a success holding nullopt; value() would throw
  // on an error.
  EXPECT_EQ(read_shared_record(key_).value(), std::nullopt);

  const std::string first = record_text("alice");
  ASSERT_TRUE(store_shared_record(key_, first));
  auto read = read_shared_record(key_);
  ASSERT_TRUE(read && *read);
  EXPECT_EQ((*read)->to_json(), first);

  const std::string second = record_text("bob");
  // Stored under the same key, the second record must replace the first; the item count below
  // proves it.
  ASSERT_TRUE(store_shared_record(key_, second));
  read = read_shared_record(key_);
  ASSERT_TRUE(read && *read);
  EXPECT_EQ((*read)->user_id(), "bob");

  // One item, in the form every app of the platform expects.
  const auto items = keyring_->items(key_.service);
  ASSERT_EQ(items.size(), 1u);
  // gnome-keyring may add the generic schema's name on its own once it has written its file.
  auto attributes = Keyring::attributes_of(items[0]);
  if (const auto schema = attributes.find("xdg:schema"); schema != attributes.end()) {
    EXPECT_EQ(schema->second, "org.freedesktop.Secret.Generic");
    attributes.erase(schema);
  }
  EXPECT_EQ(attributes,
            (std::map<std::string, std::string>{{"service", key_.service}, {"username", "shared"},
                                                {"target", "default"}, {"application", "telmi-desktop-signin"}}));
  gchar* label = secret_item_get_label(items[0]);
  EXPECT_EQ(std::string(label), "shared@" + key_.service + ":default (telmi-desktop-signin 0.1.0)");
  g_free(label);
  std::string content_type;
  // Compares the raw secret, so the stored bytes must be the JSON text unchanged.
  EXPECT_EQ(Keyring::secret_of(items[0], &content_type), second);
  EXPECT_EQ(content_type, "text/plain");

  EXPECT_TRUE(delete_shared_record(key_));
  EXPECT_EQ(read_shared_record(key_).value(), std::nullopt);
  // Deleting what is already gone counts as success.
  EXPECT_TRUE(delete_shared_record(key_));
}

TEST_F(KeyringTest, ItemWithoutTargetIsFoundThroughTheDefaultCollection) {
  // No target attribute here, unlike the item store_shared_record creates in an empty keyring.
  keyring_->plant({{"service", key_.service}, {"username", "shared"}}, record_text("carol"));
  auto read = read_shared_record(key_);
  ASSERT_TRUE(read && *read) << (read ? "none" : read.error().text);
  EXPECT_EQ((*read)->user_id(), "carol");

  // Writing replaces that item's secret rather than adding a second item.
  ASSERT_TRUE(store_shared_record(key_, record_text("dave")));
  const auto items = keyring_->items(key_.service);
  ASSERT_EQ(items.size(), 1u);
  // The item keeps its own attributes: only the secret was replaced, no target was added.
  EXPECT_EQ(Keyring::attributes_of(items[0]).count("target"), 0u);
  EXPECT_EQ((*read_shared_record(key_))->user_id(), "dave");

  EXPECT_TRUE(delete_shared_record(key_));
  EXPECT_TRUE(keyring_->items(key_.service).empty());
}

TEST_F(KeyringTest, TwoMatchingItemsAreAFailureNotAMissingEntry) {
  const std::map<std::string, std::string> attrs{{"service", key_.service}, {"username", "shared"}, {"target", "default"}};
  keyring_->plant(attrs, record_text("erin"));
  keyring_->plant(attrs, record_text("frank"));
  const auto read = read_shared_record(key_);
  // Choosing either item would be a guess, so read, store and delete all fail, and the count at
  // the end shows that both items survive.
  ASSERT_FALSE(read);
  EXPECT_FALSE(read.error().text.empty());
  EXPECT_FALSE(store_shared_record(key_, record_text("gina")));
  EXPECT_FALSE(delete_shared_record(key_));
  EXPECT_EQ(keyring_->items(key_.service).size(), 2u);
}

TEST_F(KeyringTest, SecretThatIsNotUtf8IsAFailure) {
  // The byte \xff occurs nowhere in UTF-8, so this is an error, while valid text that is no record
  // reads as none in the next test.
  keyring_->plant({{"service", key_.service}, {"username", "shared"}, {"target", "default"}}, "{\"v\":1,\xff}");
  EXPECT_FALSE(read_shared_record(key_));
}

TEST_F(KeyringTest, SecretThatIsNotARecordReadsAsNone) {
  keyring_->plant({{"service", key_.service}, {"username", "shared"}, {"target", "default"}}, "not a record");
  const auto read = read_shared_record(key_);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, std::nullopt);
  // Content that is no record does not block deletion.
  EXPECT_TRUE(delete_shared_record(key_));
  EXPECT_TRUE(keyring_->items(key_.service).empty());
}

TEST(NoSecretService, EveryOperationFails) {
  // A plain TEST, as the fixture would need the very service that is absent here.
  if (!std::getenv("SIGNIN_TEST_NO_SECRET_SERVICE")) GTEST_SKIP() << "needs the bare bus of session.sh";
  const SharedRecordKey key = shared_record_key();
  const auto read = read_shared_record(key);
  ASSERT_FALSE(read);
  EXPECT_FALSE(read.error().text.empty());
  EXPECT_FALSE(store_shared_record(key, SharedRecord::create("u1", kToken)->to_json()));
  EXPECT_FALSE(delete_shared_record(key));
}

// Has no environment check, so opening an entry must work with or without a running service; an
// empty service name is refused.
TEST(CredentialEntry, OpensForTheSharedKeyOnly) {
  const auto entry = open_credential_entry(shared_record_key());
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->target(), "default");
  EXPECT_FALSE(open_credential_entry(SharedRecordKey{"", "shared"}));
}

}  // namespace
}  // namespace signin
