#pragma once
// The user's credential store: one secret text per fixed address (service and user name).
// The Linux implementation keeps it in the Secret Service keyring, the Windows one in the
// Credential Manager; unit tests use a double.
// Calls block until the store answers; they may run on any one thread at a time.

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace veldrin::platform {

struct CredentialAddress {
  std::string service;
  std::string user;
  std::string label;  // shown by keyring managers; given to a new item only
};

// The sentence of a store that cannot be reached, also over a fresh connection.
inline constexpr const char* kCredentialStoreUnavailable = "The credential store is unavailable.";

// A call that fails over the held connection is made once more over a fresh one, since the
// store may have restarted; so is a call whose store has been replaced since the connection
// was made (a new process answers for it, and may answer without knowing the connection).
// When no fresh connection can be made it fails with kCredentialStoreUnavailable.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // Connects to the store unless a connection is held. Fails with kCredentialStoreUnavailable
  // when no store can be reached.
  virtual Status open() = 0;
  // The stored bytes, or nothing when there is no such credential or it cannot be read.
  virtual Result<std::optional<std::string>> read_secret(const CredentialAddress& address) = 0;
  // Replaces the secret of an existing credential in place (its label and other attributes
  // stay), or creates the credential. Fails with kCredentialStoreUnavailable or "The
  // credential could not be written."; on failure nothing was written.
  virtual Status write_secret(const CredentialAddress& address, std::string_view text) = 0;
  // Removes the credential. Fails with kCredentialStoreUnavailable, or with "The credential
  // could not be removed." when there was none or it could not be removed.
  virtual Status delete_secret(const CredentialAddress& address) = 0;
};

// The Secret Service store of the session bus, shared by the process.
CredentialStore& secret_service_credential_store();

// Windows: the Credential Manager. One generic credential whose target name is the user, a
// dot and the service, persisted for the enterprise, its secret the text as UTF-16LE without
// a terminator; open() always succeeds. A text over 2560 bytes of UTF-16 (or not UTF-8) is
// refused without writing; a rewritten credential keeps its own user name, comment and
// alias, a new one has the address's user name. A blob of odd size or not UTF-16 reads as
// nothing.
CredentialStore& credential_manager_store();

// The store of the system the launcher runs on: one of the two above.
CredentialStore& system_credential_store();

}  // namespace veldrin::platform
