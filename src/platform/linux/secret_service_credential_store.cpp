// The credential store over libsecret: items of our own schema in the default collection
// (the login keyring), reached through an encrypted transfer session.

#include <libsecret/secret.h>

#include <mutex>

#include "platform/credential_store.h"

namespace veldrin::platform {

namespace {

// Items stored by other clients with the same attributes but without our schema's name are
// ours as well, so lookups match the attributes only.
const SecretSchema* session_schema() {
  static const SecretSchema schema = {"com.veldrin.launcher.Session",
                                      SECRET_SCHEMA_DONT_MATCH_NAME,
                                      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

GHashTable* attributes_of(const CredentialAddress& address) {
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>("service"),
                      const_cast<char*>(address.service.c_str()));
  g_hash_table_insert(attributes, const_cast<char*>("username"),
                      const_cast<char*>(address.user.c_str()));
  return attributes;
}

class SecretServiceCredentialStore final : public CredentialStore {
 public:
  Status open() override {
    std::lock_guard lock(mutex_);
    if (service_ != nullptr) return ok();
    // The session keeps secrets encrypted on the bus; libsecret caches the service.
    service_ = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, nullptr);
    if (service_ == nullptr) return fail("The credential store is unavailable.");
    return ok();
  }

  std::optional<std::string> read_secret(const CredentialAddress& address) override {
    SecretService* service = connected();
    if (service == nullptr) return std::nullopt;
    SecretItem* item = find_item(service, address, SECRET_SEARCH_LOAD_SECRETS);
    if (item == nullptr) return std::nullopt;
    std::optional<std::string> text;
    if (SecretValue* value = secret_item_get_secret(item)) {
      gsize length = 0;
      const gchar* bytes = secret_value_get(value, &length);
      text.emplace(bytes, length);
      secret_value_unref(value);
    }
    g_object_unref(item);
    return text;
  }

  Status write_secret(const CredentialAddress& address, std::string_view text) override {
    SecretService* service = connected();
    if (service == nullptr) return fail("The credential store is unavailable.");
    SecretValue* value =
        secret_value_new(text.data(), static_cast<gssize>(text.size()), "text/plain");
    gboolean written = FALSE;
    if (SecretItem* item = find_item(service, address, SECRET_SEARCH_NONE)) {
      // In place: the item keeps its label, its collection and its other attributes.
      written = secret_item_set_secret_sync(item, value, nullptr, nullptr);
      g_object_unref(item);
    } else {
      GHashTable* attributes = attributes_of(address);
      written = secret_service_store_sync(service, session_schema(), attributes,
                                          SECRET_COLLECTION_DEFAULT, address.label.c_str(), value,
                                          nullptr, nullptr);
      g_hash_table_unref(attributes);
    }
    secret_value_unref(value);
    if (!written) return fail("The credential could not be written.");
    return ok();
  }

  Status delete_secret(const CredentialAddress& address) override {
    SecretService* service = connected();
    if (service == nullptr) return fail("The credential store is unavailable.");
    GHashTable* attributes = attributes_of(address);
    gboolean removed =
        secret_service_clear_sync(service, session_schema(), attributes, nullptr, nullptr);
    g_hash_table_unref(attributes);
    if (!removed) return fail("The credential could not be removed.");
    return ok();
  }

 private:
  SecretService* connected() {
    if (!open()) return nullptr;
    std::lock_guard lock(mutex_);
    return service_;
  }

  // The item that reads and writes agree on: the first match. A locked keyring is unlocked
  // the way the keyring does it (it may ask the user); an item left locked is not used.
  static SecretItem* find_item(SecretService* service, const CredentialAddress& address,
                               SecretSearchFlags extra) {
    GHashTable* attributes = attributes_of(address);
    GList* items = secret_service_search_sync(
        service, session_schema(), attributes,
        static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | extra), nullptr, nullptr);
    g_hash_table_unref(attributes);
    SecretItem* first = nullptr;
    for (GList* entry = items; entry != nullptr; entry = entry->next) {
      auto* item = static_cast<SecretItem*>(entry->data);
      if (first == nullptr && !secret_item_get_locked(item)) {
        first = item;
      } else {
        g_object_unref(item);
      }
    }
    g_list_free(items);
    return first;
  }

  std::mutex mutex_;
  SecretService* service_ = nullptr;  // held for the life of the process
};

}  // namespace

CredentialStore& secret_service_credential_store() {
  static SecretServiceCredentialStore store;
  return store;
}

}  // namespace veldrin::platform
