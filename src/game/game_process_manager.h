#pragma once
// The running game: its shared flag, "launch_game" and the exit monitor.

#include <filesystem>
#include <memory>
#include <mutex>

#include "common/result.h"
#include "game/game_process_status.h"
#include "host/app_handle.h"
#include "installation/installation_record.h"

namespace veldrin::game {

inline constexpr const char* kGameProcessManagerUnavailable =
    "Game process manager is unavailable.";
inline constexpr const char* kGameAlreadyRunning = "Veldrin is already running.";
inline constexpr const char* kGameNotStarted = "Veldrin could not be started.";

// Managed state. The flag is read and written only under the mutex.
struct GameProcessManager {
  std::mutex mutex;
  bool running = false;
};

Result<bool> is_game_running(GameProcessManager& manager);

// Starts the installed game once at a time, emits STARTED, and leaves a detached monitor
// thread that clears the flag and then emits EXITED (or FAILED) when the game ends. Main
// thread; does not wait for the game. Fails with the record's and the executable check's
// sentences, "The game installation is unavailable.", kGameProcessManagerUnavailable,
// kGameAlreadyRunning or kGameNotStarted (flag cleared, no event). A monitor thread that
// cannot start is fatal. app must outlive the game.
Result<GameLaunchResult> launch_game(host::AppHandle& app,
                                     const std::shared_ptr<GameProcessManager>& manager);
// The same with the launcher data folder given (tests).
Result<GameLaunchResult> launch_game(host::AppHandle& app,
                                     const std::shared_ptr<GameProcessManager>& manager,
                                     const std::filesystem::path& data_folder);

}  // namespace veldrin::game
