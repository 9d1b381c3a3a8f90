#pragma once
// The running game: its shared flag and "launch_game".

#include <memory>
#include <mutex>

#include "common/json.h"
#include "common/result.h"
#include "host/app_handle.h"

namespace veldrin::game {

inline constexpr const char* kGameProcessManagerUnavailable = "Game process manager is unavailable.";

// Managed state. The flag is read and written only under the mutex.
struct GameProcessManager {
  std::mutex mutex;
  bool running = false;
};

Result<bool> is_game_running(GameProcessManager& manager);

// Starts the installed game; answers GameLaunchResult.
Result<Json> launch_game(host::AppHandle& app, const std::shared_ptr<GameProcessManager>& manager);

}  // namespace veldrin::game
