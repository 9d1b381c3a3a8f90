#include "game/game_process_manager.h"

#include "common/locked.h"
#include "common/not_available.h"

namespace veldrin::game {

Result<bool> is_game_running(GameProcessManager& manager) {
  return with_lock(manager.mutex, kGameProcessManagerUnavailable, [&] { return manager.running; });
}

Result<Json> launch_game(host::AppHandle&, const std::shared_ptr<GameProcessManager>&) {
  return fail(kNotAvailableInThisBuild);
}

}  // namespace veldrin::game
