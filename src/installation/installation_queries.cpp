#include "installation/installation_queries.h"

#include "common/not_available.h"

namespace veldrin::installation {

Result<Json> get_game_installation(host::AppHandle&) { return fail(kNotAvailableInThisBuild); }
Result<Json> validate_game_installation(host::AppHandle&) { return fail(kNotAvailableInThisBuild); }

}  // namespace veldrin::installation
