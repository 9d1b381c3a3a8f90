#include "game/game_launch.h"

#include <filesystem>

#include "common/locked.h"
#include "game/game_process_manager.h"
#include "host/tasks.h"
#include "installation/game_use.h"
#include "installation/installation_record.h"
#include "platform/app_data_folder.h"
#include "platform/file_system.h"
#include "platform/process.h"

namespace veldrin::game {

namespace {

namespace fs = std::filesystem;

// What the monitor thread owns until it has reported the exit.
struct MonitorHandOver {
  host::AppHandle* app;
  std::shared_ptr<GameProcessManager> manager;
  std::string game_version;
  std::uint32_t pid;
  // The game folder's lock, held until the game has ended (installation/game_use.h).
  std::shared_ptr<platform::FileDescriptor> folder_in_use;
};

void clear_running(GameProcessManager& manager) {
  // A lock that cannot be taken leaves the flag set; every later use reports it anyway.
  (void)with_lock(manager.mutex, kGameProcessManagerUnavailable, [&] { manager.running = false; });
}

void emit_status(host::AppHandle& app, const GameProcessStatus& status) {
  app.emit(kGameProcessStatusEvent, to_compact_text(to_json(status)));
}

void monitor_game_exit(MonitorHandOver hand_over) {
  platform::ProcessExit exit = platform::wait_for_process(hand_over.pid);
  (void)hand_over.folder_in_use->close_checked();  // a repair may follow on the event
  // Cleared first, so a page that launches again on the event finds the flag clear.
  clear_running(*hand_over.manager);
  GameProcessStatus status{"EXITED", hand_over.pid, hand_over.game_version, std::nullopt,
                           std::nullopt};
  if (exit.waited) {
    status.exit_code = exit.code;
  } else {
    status.state = "FAILED";
    status.error = kGameNotMonitored;
  }
  emit_status(*hand_over.app, status);
}

}  // namespace

Result<GameLaunchResult> launch_game(host::AppHandle& app,
                                     const std::shared_ptr<GameProcessManager>& manager) {
  Result<fs::path> data_folder = platform::launcher_data_folder();
  if (!data_folder) return fail(data_folder.error());
  return launch_game(app, manager, *data_folder);
}

Result<GameLaunchResult> launch_game(host::AppHandle& app,
                                     const std::shared_ptr<GameProcessManager>& manager,
                                     const fs::path& data_folder) {
  Result<installation::GameInstallMetadata> record =
      installation::load_installation_record(data_folder);
  if (!record) return fail(record.error());
  Result<fs::path> executable = installation::resolve_saved_executable(*record);
  if (!executable) return fail(executable.error());
  std::optional<fs::path> working_folder = platform::canonical_path(record->install_path);
  if (!working_folder) return fail(installation::kInstallationUnavailable);
  // No launcher's repair swaps the folder while the game runs from it; a repair swapping it
  // right now leaves none to start from.
  std::optional<platform::FileDescriptor> in_use = installation::hold_for_game(*working_folder);
  if (!in_use) return fail(installation::kInstallationUnavailable);

  Result<bool> admitted =
      claim_flag(manager->mutex, manager->running, kGameProcessManagerUnavailable);
  if (!admitted) return fail(admitted.error());
  if (!*admitted) return fail(kGameAlreadyRunning);

  std::optional<std::uint32_t> pid = platform::spawn_game_process(*executable, *working_folder);
  if (!pid) {
    clear_running(*manager);
    return fail(kGameNotStarted);
  }
  // STARTED goes out before the monitor exists, so it always precedes EXITED.
  emit_status(app, {"STARTED", *pid, record->version, std::nullopt, std::nullopt});
  auto folder_in_use = std::make_shared<platform::FileDescriptor>(std::move(*in_use));
  host::spawn_task([hand_over = MonitorHandOver{&app, manager, record->version, *pid,
                                                folder_in_use}] { monitor_game_exit(hand_over); });
  return GameLaunchResult{*pid, record->version};
}

}  // namespace veldrin::game
