// The keychain on the Secret Service (gnome-keyring, KWallet, KeePassXC) through libsecret.
#include <libsecret/secret.h>

#include "lib/keychain.hpp"

namespace lib {

namespace {

// The static gives the schema the life of the process, and the entry with the null name ends the
// attribute list. With SECRET_SCHEMA_NONE the schema's name takes part in matching, so changing it
// would hide the items already stored.
const SecretSchema* schema() {
  static const SecretSchema s = {"com.quillary.desktop.Secret",
                                 SECRET_SCHEMA_NONE,
                                 {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};
  return &s;
}

// Owns a search result: the list nodes and the reference held on each item are released when it
// leaves scope, on early returns too.
struct ItemList {
  GList* items = nullptr;
  ~ItemList() { g_list_free_full(items, g_object_unref); }
};

// Searches and stores by one service and account pair. The hash table copies nothing: it borrows
// the characters of service_name_ and account_, so neither string may change while the item lives.
// The service name is itself a reference to the keychain's string, so the keychain must outlive
// its items.
class SecretServiceItem : public KeychainItem {
 public:
  // Takes over the caller's reference to the service; the destructor gives it back.
  SecretServiceItem(SecretService* service, const std::string& service_name, std::string account)
      : service_(service), service_name_(service_name), account_(std::move(account)),
        attributes_(g_hash_table_new(g_str_hash, g_str_equal)) {
    g_hash_table_insert(attributes_, const_cast<char*>("service"), const_cast<char*>(service_name_.c_str()));
    g_hash_table_insert(attributes_, const_cast<char*>("account"), const_cast<char*>(account_.c_str()));
  }
  ~SecretServiceItem() override {
    g_hash_table_unref(attributes_);
    g_object_unref(service_);
  }

  KeychainRead read() override {
    ItemList found;
    if (!search(SECRET_SEARCH_LOAD_SECRETS, found)) return {KeychainStatus::failed, {}};
    if (!found.items) return {KeychainStatus::missing, {}};
    // Without SECRET_SEARCH_ALL the search gives at most one item, so the head is the whole
    // result.
    auto* item = SECRET_ITEM(found.items->data);
    // A locked item is a failure, never "missing": the caller would otherwise mint a second file key.
    if (secret_item_get_locked(item)) return {KeychainStatus::failed, {}};
    SecretValue* value = secret_item_get_secret(item);
    // An unlocked item can still come back without its secret, so one explicit load is tried
    // before the read counts as failed.
    if (!value) {
      GError* error = nullptr;
      if (!secret_item_load_secret_sync(item, nullptr, &error)) {
        g_clear_error(&error);
        return {KeychainStatus::failed, {}};
      }
      value = secret_item_get_secret(item);
      if (!value) return {KeychainStatus::failed, {}};
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    // Built with the length because a secret may hold zero bytes, and copied before the unref,
    // which may free the memory behind bytes.
    KeychainRead result{KeychainStatus::ok, std::string(bytes, length)};
    secret_value_unref(value);
    return result;
  }

  bool write(std::string_view text) override {
    SecretValue* value = secret_value_new(text.data(), static_cast<gssize>(text.size()), "text/plain");
    const std::string label = service_name_ + " " + account_;
    GError* error = nullptr;
    // Storing under attributes that match an item in the default collection updates that item, so
    // a repeated write adds no second one.
    const gboolean stored = secret_service_store_sync(service_, schema(), attributes_, SECRET_COLLECTION_DEFAULT,
                                                      label.c_str(), value, nullptr, &error);
    secret_value_unref(value);
    g_clear_error(&error);
    return stored;
  }

  KeychainStatus remove() override {
    ItemList found;
    // Asks for every match, so that a duplicate does not survive and turn up in a later read.
    if (!search(SECRET_SEARCH_ALL, found)) return KeychainStatus::failed;
    if (!found.items) return KeychainStatus::missing;
    for (GList* l = found.items; l; l = l->next) {
      auto* item = SECRET_ITEM(l->data);
      // The loop stops at the first item that is locked or cannot be deleted. Items before it are
      // already gone, so failed can mean that part of the work was done.
      if (secret_item_get_locked(item)) return KeychainStatus::failed;
      GError* error = nullptr;
      if (!secret_item_delete_sync(item, nullptr, &error)) {
        g_clear_error(&error);
        return KeychainStatus::failed;
      }
    }
    return KeychainStatus::ok;
  }

 private:
  // Locked items are asked to unlock; one that stays locked comes back locked.
  bool search(int flags, ItemList& out) {
    GError* error = nullptr;
    out.items = secret_service_search_sync(service_, schema(), attributes_,
                                           static_cast<SecretSearchFlags>(flags | SECRET_SEARCH_UNLOCK), nullptr,
                                           &error);
    // The error decides, not the list: a null list without an error means that nothing matched,
    // which read and remove answer as missing.
    if (error) {
      g_clear_error(&error);
      return false;
    }
    return true;
  }

  SecretService* service_;
  const std::string& service_name_;
  std::string account_;
  GHashTable* attributes_;
};

class SecretServiceKeychain : public Keychain {
 public:
  explicit SecretServiceKeychain(std::string service) : service_(std::move(service)) {}

  std::unique_ptr<KeychainItem> item(const std::string& account) override {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (!service) {
      g_clear_error(&error);
      return nullptr;
    }
    return std::make_unique<SecretServiceItem>(service, service_, account);
  }

  // libsecret keeps the service and its session for the process: later items reuse them.
  void open() override {
    GError* error = nullptr;
    if (SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error))
      g_object_unref(service);
    g_clear_error(&error);
  }

 private:
  std::string service_;
};

}  // namespace

std::unique_ptr<Keychain> make_secret_service_keychain(std::string service) {
  return std::make_unique<SecretServiceKeychain>(std::move(service));
}

}  // namespace lib
