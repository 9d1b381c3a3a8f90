#pragma once
// The running game's shared flag, read by the launch and by whoever must wait for the game.

#include <mutex>

#include "common/result.h"

namespace veldrin::game {

inline constexpr const char* kGameProcessManagerUnavailable =
    "Game process manager is unavailable.";

// Managed state. The flag is read and written only under the mutex.
struct GameProcessManager {
  std::mutex mutex;
  bool running = false;
};

Result<bool> is_game_running(GameProcessManager& manager);

}  // namespace veldrin::game
