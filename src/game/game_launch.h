#pragma once
// "launch_game": the game started once at a time, and the monitor that reports its exit.

#include <filesystem>
#include <memory>

#include "common/result.h"
#include "game/game_process_manager.h"
#include "game/game_process_status.h"
#include "host/app_handle.h"

namespace veldrin::game {

inline constexpr const char* kGameAlreadyRunning = "Veldrin is already running.";
inline constexpr const char* kGameNotStarted = "Veldrin could not be started.";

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
