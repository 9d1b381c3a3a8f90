/*
 * Reads, writes and clears the one session credential through a CredentialStore; the overloads
 * without a store pass the system's store. Each call opens the store first and turns its failures
 * into a few fixed messages. The text rules (token form, serialization, size limit, parsing) come
 * from stored_session.h, so this file only orders them around the store calls.
 */
#include "session/session_store.h"

#include "common/utf8.h"

#include <array>

#include "common/json_struct.h"
#include "platform/credential_store.h"
#include "session/stored_session.h"

namespace veldrin::session {

namespace {

constexpr const char* kUnavailable = "Secure session storage is unavailable";

// Label first given to a new item: the user name, a dot and the service name.
const platform::CredentialAddress& session_address() {
  // The read, the write and the delete all pass this same address, so all three reach the same
  // item.
  static const platform::CredentialAddress address{"Veldrin Launcher", "authenticated-session",
                                                   "authenticated-session.Veldrin Launcher"};
  return address;
}

// The store went away after it was opened, and no fresh connection reached it either.
bool unreachable(const Status& failed) {
  return failed.error() == platform::kCredentialStoreUnavailable;
}

}  // namespace

Result<StoredAuthSession> read_session_argument(const Json& value) {
  static constexpr std::array<StructField, 1> kFields = {{{"refreshToken", FieldKind::kString}}};
  auto fields = read_struct(value, "StoredAuthSession", kFields);
  if (!fields) return fail(fields.error());
  return StoredAuthSession{(*fields)[0].get<std::string>()};
}

Result<std::optional<StoredAuthSession>> read_auth_session(platform::CredentialStore& store) {
  if (!store.open()) return fail(kUnavailable);
  Result<std::optional<std::string>> secret = store.read_secret(session_address());
  if (!secret) return fail(kUnavailable);
  // A missing secret and a secret that is not UTF-8 both give an empty result rather than a
  // failure, the same result as when no user is signed in.
  if (!*secret || !is_valid_utf8(**secret)) return std::optional<StoredAuthSession>();
  std::optional<StoredAuthSession> session = parse_session_text(**secret);
  // UTF-8 text that is not a session fails instead, and the stored credential is left as it is.
  if (!session) return fail("Stored session is invalid");
  return session;
}

Status store_auth_session(const StoredAuthSession& session, platform::CredentialStore& store) {
  // Token form and serialization are checked before the store is opened, so bad data fails with
  // its own message even when the store is unavailable.
  if (!has_token_form(session.refresh_token)) return fail("Invalid session data");
  Result<std::string> text = write_session_text(session);
  if (!text) return fail(text.error());
  if (!store.open()) return fail(kUnavailable);
  if (!fits_secret_limit(*text)) return fail("Unable to save secure session");
  Status written = store.write_secret(session_address(), *text);
  // Only the unavailable-store error keeps its own message; every other write error becomes the
  // generic save failure.
  if (!written) return fail(unreachable(written) ? kUnavailable : "Unable to save secure session");
  return ok();
}

Status clear_auth_session(platform::CredentialStore& store) {
  if (!store.open()) return fail(kUnavailable);
  // Having nothing to remove, or failing to, is no failure of the clear.
  Status removed = store.delete_secret(session_address());
  if (!removed && unreachable(removed)) return fail(kUnavailable);
  return ok();
}

Result<std::optional<StoredAuthSession>> read_auth_session() {
  return read_auth_session(platform::system_credential_store());
}

Status store_auth_session(const StoredAuthSession& session) {
  return store_auth_session(session, platform::system_credential_store());
}

Status clear_auth_session() { return clear_auth_session(platform::system_credential_store()); }

}  // namespace veldrin::session
