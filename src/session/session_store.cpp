#include "session/session_store.h"

#include <array>

#include "common/json_struct.h"
#include "common/not_available.h"

namespace veldrin::session {

Json to_json(const StoredAuthSession& session) {
  Json out = Json::object();
  out["refreshToken"] = session.refresh_token;
  return out;
}

Result<StoredAuthSession> read_session_argument(const Json& value) {
  static constexpr std::array<FieldSpec, 1> kFields = {{{"refreshToken", FieldKind::kString}}};
  auto fields = read_struct(value, "StoredAuthSession", kFields);
  if (!fields) return fail(fields.error());
  return StoredAuthSession{(*fields)[0].get<std::string>()};
}

Result<std::optional<StoredAuthSession>> read_auth_session() { return fail(kNotAvailableInThisBuild); }
Status store_auth_session(const StoredAuthSession&) { return fail(kNotAvailableInThisBuild); }
Status clear_auth_session() { return fail(kNotAvailableInThisBuild); }

}  // namespace veldrin::session
