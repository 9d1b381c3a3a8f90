// The credential store over the Windows Credential Manager: one generic credential per
// address, named "<user>.<service>".

#include <windows.h>

#include <wincred.h>

#include <cstring>
#include <memory>

#include "platform/credential_store.h"
#include "platform/windows/wide_text.h"

namespace veldrin::platform {

namespace {

struct CredentialFree {
  void operator()(CREDENTIALW* credential) const { CredFree(credential); }
};
using CredentialPtr = std::unique_ptr<CREDENTIALW, CredentialFree>;

// The system's blob limit (5 * 512 bytes); mingw-w64's header still gives the older 512.
constexpr std::size_t kBlobLimitBytes = 2560;

// The target name: prefix (none), the user, the divider ".", the service, suffix (none).
std::optional<std::wstring> target_of(const CredentialAddress& address) {
  return to_wide(address.user + "." + address.service);
}

CredentialPtr read_credential(const std::wstring& target) {
  CREDENTIALW* found = nullptr;
  if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &found)) return nullptr;
  return CredentialPtr(found);
}

class CredentialManagerStore final : public CredentialStore {
 public:
  // The Credential Manager is part of the system: there is nothing to connect to.
  Status open() override { return ok(); }

  Result<std::optional<std::string>> read_secret(const CredentialAddress& address) override {
    std::optional<std::wstring> target = target_of(address);
    if (!target) return std::optional<std::string>();
    CredentialPtr credential = read_credential(*target);
    if (credential == nullptr || credential->CredentialBlobSize % 2 != 0) {
      return std::optional<std::string>();
    }
    std::wstring units(credential->CredentialBlobSize / 2, L'\0');
    if (!units.empty()) {
      std::memcpy(units.data(), credential->CredentialBlob, credential->CredentialBlobSize);
    }
    return from_wide(units);
  }

  Status write_secret(const CredentialAddress& address, std::string_view text) override {
    constexpr const char* kNotWritten = "The credential could not be written.";
    std::optional<std::wstring> target = target_of(address);
    std::optional<std::wstring> secret = to_wide(text);
    std::optional<std::wstring> user = to_wide(address.user);
    if (!target || !secret || !user) return fail(kNotWritten);
    std::size_t bytes = secret->size() * sizeof(wchar_t);
    if (bytes > kBlobLimitBytes) return fail(kNotWritten);

    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target->data();
    credential.CredentialBlobSize = static_cast<DWORD>(bytes);
    credential.CredentialBlob = reinterpret_cast<BYTE*>(secret->data());
    credential.Persist = CRED_PERSIST_ENTERPRISE;
    credential.UserName = user->data();
    // What a user or another tool gave the credential stays with it.
    CredentialPtr existing = read_credential(*target);
    if (existing != nullptr) {
      credential.UserName = existing->UserName;
      credential.Comment = existing->Comment;
      credential.TargetAlias = existing->TargetAlias;
    }
    if (!CredWriteW(&credential, 0)) return fail(kNotWritten);
    return ok();
  }

  Status delete_secret(const CredentialAddress& address) override {
    std::optional<std::wstring> target = target_of(address);
    if (!target || !CredDeleteW(target->c_str(), CRED_TYPE_GENERIC, 0)) {
      return fail("The credential could not be removed.");
    }
    return ok();
  }
};

}  // namespace

CredentialStore& credential_manager_store() {
  static CredentialManagerStore store;
  return store;
}

CredentialStore& system_credential_store() { return credential_manager_store(); }

}  // namespace veldrin::platform
