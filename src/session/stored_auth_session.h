#pragma once
// The signed-in user's session as the launcher keeps it: the store and the rules of its
// credential text both speak it.

#include <string>

#include "common/json.h"

namespace veldrin::session {

struct StoredAuthSession {
  std::string refresh_token;  // JSON key "refreshToken"
};

Json to_json(const StoredAuthSession& session);

}  // namespace veldrin::session
