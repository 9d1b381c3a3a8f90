#pragma once
// The signed-in user's refresh token in the system's credential store.

#include <optional>
#include <string>

#include "common/json.h"
#include "common/result.h"

namespace veldrin::session {

struct StoredAuthSession {
  std::string refresh_token;  // JSON key "refreshToken"
};

Json to_json(const StoredAuthSession& session);

// Reads the "session" argument (an object with refreshToken, or a one-element array).
// Fails with the JSON reader's inner message.
Result<StoredAuthSession> read_session_argument(const Json& value);

// The stored session, or nothing when none is stored.
Result<std::optional<StoredAuthSession>> read_auth_session();
Status store_auth_session(const StoredAuthSession& session);
Status clear_auth_session();

}  // namespace veldrin::session
