/*
 * Serializes a session as a JSON object whose one key is "refreshToken".
 */
#include "session/stored_auth_session.h"

namespace veldrin::session {

Json to_json(const StoredAuthSession& session) {
  Json out = Json::object();
  out["refreshToken"] = session.refresh_token;
  return out;
}

}  // namespace veldrin::session
