/*
 * Reads the running flag under the manager's mutex through with_lock, passing
 * kGameProcessManagerUnavailable as the error.
 */
#include "game/game_process_manager.h"

#include "common/locked.h"

namespace veldrin::game {

Result<bool> is_game_running(GameProcessManager& manager) {
  return with_lock(manager.mutex, kGameProcessManagerUnavailable, [&] { return manager.running; });
}

}  // namespace veldrin::game
