#pragma once
// "get_game_installation" and "validate_game_installation".

#include "common/json.h"
#include "common/result.h"
#include "host/app_handle.h"

namespace veldrin::installation {

Result<Json> get_game_installation(host::AppHandle& app);
Result<Json> validate_game_installation(host::AppHandle& app);

}  // namespace veldrin::installation
