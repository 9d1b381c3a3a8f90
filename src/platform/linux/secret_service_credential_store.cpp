// The credential store over libsecret: items of our own schema in the default collection
// (the login keyring), reached through an encrypted transfer session.

#include <libsecret/secret.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/credential_store.h"
#include "platform/linux/glib_ref.h"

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

using ServicePtr = GObjectRef<SecretService>;
using ItemPtr = GObjectRef<SecretItem>;
using ValuePtr = GlibOwned<SecretValue, &secret_value_unref>;

// The item that reads and writes agree on: the first match. A locked keyring is unlocked the
// way the keyring does it (it may ask the user); an item left locked is not used.
ItemPtr find_item(SecretService* service, const CredentialAddress& address, SecretSearchFlags extra,
                  GError** error) {
  g_autoptr(GHashTable) attributes = attributes_of(address);
  g_autoptr(GList) items = secret_service_search_sync(
      service, session_schema(), attributes,
      static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | extra), nullptr, error);
  ItemPtr first;
  for (GList* entry = items; entry != nullptr; entry = entry->next) {
    ItemPtr item(static_cast<SecretItem*>(entry->data));  // each item comes with a reference
    if (first == nullptr && !secret_item_get_locked(item.get())) first = std::move(item);
  }
  return first;
}

// The unique name that owns the service's bus name now; nothing when none does or the bus
// does not answer.
std::optional<std::string> bus_name_owner(SecretService* service) {
  GDBusProxy* proxy = G_DBUS_PROXY(service);
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      g_dbus_proxy_get_connection(proxy), "org.freedesktop.DBus", "/org/freedesktop/DBus",
      "org.freedesktop.DBus", "GetNameOwner", g_variant_new("(s)", g_dbus_proxy_get_name(proxy)),
      G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (reply == nullptr) return std::nullopt;
  const gchar* owner = nullptr;
  g_variant_get(reply, "(&s)", &owner);
  return std::string(owner);
}

class SecretServiceCredentialStore final : public CredentialStore {
 public:
  Status open() override {
    // Whether the held one still reaches the service is asked by the call that follows.
    bool holding = false;
    {
      std::lock_guard lock(mutex_);
      holding = service_ != nullptr;
    }
    if (!holding && reconnect() == nullptr) return fail(kCredentialStoreUnavailable);
    return ok();
  }

  Result<std::optional<std::string>> read_secret(const CredentialAddress& address) override {
    std::optional<std::string> text;
    Outcome outcome = call_store([&](SecretService* service, GError** error) {
      text.reset();
      ItemPtr item = find_item(service, address, SECRET_SEARCH_LOAD_SECRETS, error);
      if (item == nullptr) return;
      if (ValuePtr value{secret_item_get_secret(item.get())}) {
        gsize length = 0;
        const gchar* bytes = secret_value_get(value.get(), &length);
        text.emplace(bytes, length);
      }
    });
    if (outcome == Outcome::kUnreachable) return fail(kCredentialStoreUnavailable);
    if (outcome == Outcome::kFailed) return std::optional<std::string>();
    return text;
  }

  Status write_secret(const CredentialAddress& address, std::string_view text) override {
    ValuePtr value{secret_value_new(text.data(), static_cast<gssize>(text.size()), "text/plain")};
    gboolean written = FALSE;
    Outcome outcome = call_store([&](SecretService* service, GError** error) {
      written = FALSE;
      ItemPtr item = find_item(service, address, SECRET_SEARCH_NONE, error);
      if (*error != nullptr) return;
      if (item != nullptr) {
        // In place: the item keeps its label, its collection and its other attributes.
        written = secret_item_set_secret_sync(item.get(), value.get(), nullptr, error);
        return;
      }
      g_autoptr(GHashTable) attributes = attributes_of(address);
      written = secret_service_store_sync(service, session_schema(), attributes,
                                          SECRET_COLLECTION_DEFAULT, address.label.c_str(),
                                          value.get(), nullptr, error);
    });
    if (outcome == Outcome::kUnreachable) return fail(kCredentialStoreUnavailable);
    if (outcome == Outcome::kFailed || !written) {
      return fail("The credential could not be written.");
    }
    return ok();
  }

  Status delete_secret(const CredentialAddress& address) override {
    gboolean removed = FALSE;
    Outcome outcome = call_store([&](SecretService* service, GError** error) {
      g_autoptr(GHashTable) attributes = attributes_of(address);
      removed = secret_service_clear_sync(service, session_schema(), attributes, nullptr, error);
    });
    if (outcome == Outcome::kUnreachable) return fail(kCredentialStoreUnavailable);
    if (outcome == Outcome::kFailed || !removed) {
      return fail("The credential could not be removed.");
    }
    return ok();
  }

 private:
  // How a call went: answered, failed over a fresh connection too, or no store reached.
  enum class Outcome { kAnswered, kFailed, kUnreachable };

  // Makes the call over the held connection and, when it fails there, once more over a fresh
  // one: a keyring that restarted since knows neither the old transfer session nor its items.
  // A held connection whose service has a new owner is dropped before the call, since the new
  // owner may answer it without an error and without the item (a read then finds nothing).
  template <class Call>
  Outcome call_store(Call&& call) {
    ServicePtr service = held_while_owned();
    bool fresh = false;
    for (;;) {
      if (service == nullptr) {
        service = reconnect();
        if (service == nullptr) return Outcome::kUnreachable;
        fresh = true;
      }
      g_autoptr(GError) error = nullptr;
      call(service.get(), &error);
      if (error == nullptr) return Outcome::kAnswered;
      if (fresh) return Outcome::kFailed;
      service.reset();
    }
  }

  // The held connection while its bus name is owned by the process it connected to. The bus
  // is asked each time: the proxy's own idea of the owner follows the bus only while a main
  // loop of its context runs.
  ServicePtr held_while_owned() {
    ServicePtr service;
    std::string owner;
    {
      std::lock_guard lock(mutex_);
      if (service_ == nullptr) return service;
      service.reset(static_cast<SecretService*>(g_object_ref(service_.get())));
      owner = owner_;
    }
    std::optional<std::string> now = bus_name_owner(service.get());
    if (!now || owner.empty() || *now != owner) service.reset();
    return service;
  }

  // libsecret shares one proxy per process; dropping it first makes the next one fresh. Its
  // session keeps secrets encrypted on the bus.
  ServicePtr reconnect() {
    secret_service_disconnect();
    ServicePtr fresh(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, nullptr));
    // The owner the proxy resolved when it was made, which its transfer session belongs to.
    g_autofree gchar* owner =
        fresh ? g_dbus_proxy_get_name_owner(G_DBUS_PROXY(fresh.get())) : nullptr;
    std::lock_guard lock(mutex_);
    service_.reset(fresh ? static_cast<SecretService*>(g_object_ref(fresh.get())) : nullptr);
    owner_ = owner != nullptr ? owner : "";
    return fresh;
  }

  std::mutex mutex_;
  ServicePtr service_;  // the connection of the last successful connect
  std::string owner_;   // the unique bus name that service_ reached; empty when unknown
};

}  // namespace

CredentialStore& secret_service_credential_store() {
  static SecretServiceCredentialStore store;
  return store;
}

CredentialStore& system_credential_store() { return secret_service_credential_store(); }

}  // namespace veldrin::platform
