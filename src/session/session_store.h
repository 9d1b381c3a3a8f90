#pragma once
// The signed-in user's refresh token in the system's credential store: one credential,
// service "Veldrin Launcher", user "authenticated-session", holding {"refreshToken":"..."}.
// The token goes nowhere else: no sentence, label or attribute carries it.
// Main thread; no state between calls.

#include <optional>
#include <string>

#include "common/json.h"
#include "common/result.h"
#include "session/stored_auth_session.h"

namespace veldrin::platform {
class CredentialStore;
}

namespace veldrin::session {

// Reads the "session" argument (an object with refreshToken, or a one-element array).
// Fails with the JSON reader's inner message.
Result<StoredAuthSession> read_session_argument(const Json& value);

// The stored session, or nothing when none is stored or it cannot be read (a secret that is
// not UTF-8 text included). Fails with "Secure session storage is unavailable" (also when
// the store cannot be reached again during the call), or with "Stored session is invalid"
// for a text that is not a session (left as it is).
Result<std::optional<StoredAuthSession>> read_auth_session();
Result<std::optional<StoredAuthSession>> read_auth_session(platform::CredentialStore& store);

// Stores the session, replacing a stored one in place. Fails with "Invalid session data"
// (token form), "Unable to prepare secure session", "Secure session storage is unavailable"
// or "Unable to save secure session" (also for a text over the size limit); on failure the
// previous credential is unchanged.
Status store_auth_session(const StoredAuthSession& session);
Status store_auth_session(const StoredAuthSession& session, platform::CredentialStore& store);

// Removes the stored session; having none is no failure. Fails only with
// "Secure session storage is unavailable", also when the store cannot be reached again.
Status clear_auth_session();
Status clear_auth_session(platform::CredentialStore& store);

}  // namespace veldrin::session
