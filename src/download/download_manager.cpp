#include "download/download_manager.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "common/locked.h"
#include "download/activation.h"
#include "download/download_dependencies.h"
#include "download/download_task.h"
#include "filesystem/check_point.h"
#include "filesystem/install_folder.h"
#include "host/tasks.h"
#include "installation/game_use.h"
#include "installation/installation_record.h"
#include "installation/release_description.h"
#include "installation/run_leftovers.h"

namespace veldrin::download {

namespace {

// One hold of the lock that acts only while a run is active.
template <class F>
Status while_active(DownloadManager& manager, F&& change) {
  Result<bool> acted = with_lock(manager.mutex, kDownloadManagerUnavailable, [&] {
    if (!manager.active) return false;
    change();
    return true;
  });
  if (!acted) return fail(acted.error());
  if (!*acted) return fail(kNoDownloadActive);
  return ok();
}

}  // namespace

Status start_install(host::AppHandle& app, const std::shared_ptr<DownloadManager>& manager,
                     const std::string& install_path, const installation::RemoteGameVersion& game) {
  Result<DownloadDependencies> dependencies = default_download_dependencies();
  if (!dependencies) return fail(dependencies.error());
  return start_install(app, manager, install_path, game, *dependencies);
}

Status start_install(host::AppHandle& app, const std::shared_ptr<DownloadManager>& manager,
                     const std::string& install_path, const installation::RemoteGameVersion& game,
                     const DownloadDependencies& dependencies) {
  // A missing network library is told as such before anything is made or removed.
  if (Status ready = platform::https_client_ready(); !ready) return ready;
  if (Status valid = installation::validate_release_description(game); !valid) return valid;
  Result<std::filesystem::path> folder = filesystem::validate_install_location(install_path);
  if (!folder) return fail(folder.error());
  // A folder that an ended launcher's move filled (or whose own temporary names it left) is
  // emptied by the run, away from this thread: that can be many files.
  if (!installation::holds_only_abandoned_names(*folder)) {
    if (Status prepared = filesystem::prepare_install_folder(*folder); !prepared) return prepared;
  }
  filesystem::reach_check_point(filesystem::CheckPoint::kLocationChecked, *folder);
  return begin_operation(app, manager, *folder, game, DownloadOperation::kInstall, dependencies);
}

Status start_repair(host::AppHandle& app, const std::shared_ptr<DownloadManager>& manager,
                    const installation::RemoteGameVersion& game) {
  Result<DownloadDependencies> dependencies = default_download_dependencies();
  if (!dependencies) return fail(dependencies.error());
  return start_repair(app, manager, game, *dependencies);
}

Status start_repair(host::AppHandle& app, const std::shared_ptr<DownloadManager>& manager,
                    const installation::RemoteGameVersion& game,
                    const DownloadDependencies& dependencies) {
  if (Status ready = platform::https_client_ready(); !ready) return ready;
  if (Status valid = installation::validate_release_description(game); !valid) return valid;
  Result<std::filesystem::path> folder =
      installation::find_repairable_installation(dependencies.data_folder);
  if (!folder) return fail(folder.error());
  // With its temporary names inside it (a mount point, a volume root), the folder could never
  // be swapped for the staged one, and each attempt would leave a full copy inside it.
  if (filesystem::temporary_names_folder(*folder) == *folder) {
    return fail(installation::kRepairUnavailable);
  }
  // Another launcher's game may run from it; this launcher's own is refused before.
  if (installation::game_runs_from(*folder)) return fail(kCloseGameBeforeRepair);
  filesystem::reach_check_point(filesystem::CheckPoint::kLocationChecked, *folder);
  return begin_operation(app, manager, *folder, game, DownloadOperation::kRepair, dependencies);
}

Status begin_operation(host::AppHandle& app, const std::shared_ptr<DownloadManager>& manager,
                       const std::filesystem::path& folder,
                       const installation::RemoteGameVersion& game, DownloadOperation operation,
                       const DownloadDependencies& dependencies) {
  // Room for the archive and its extracted files; unknown free space does not block a run.
  std::optional<std::uint64_t> free = dependencies.free_space(folder);
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t needed = game.size > kMax / 2 ? kMax : game.size * 2;
  if (free && *free < needed) return fail(kNotEnoughSpaceForInstallation);

  Result<bool> admitted = with_lock(manager->mutex, kDownloadManagerUnavailable, [&] {
    if (manager->active) return false;
    manager->paused = false;
    manager->cancel_requested = false;
    manager->active = true;
    return true;
  });
  if (!admitted) return fail(admitted.error());
  if (!*admitted) return fail(kAnotherInstallationActive);

  DownloadRun run{manager, &app, folder, game, operation, dependencies};
  host::spawn_task([run = std::move(run)]() mutable { run_game_download(std::move(run)); });
  return ok();
}

Status pause_download(DownloadManager& manager) {
  return while_active(manager, [&] { manager.paused = true; });
}

Status resume_download(DownloadManager& manager) {
  return while_active(manager, [&] { manager.paused = false; });
}

Status cancel_download(DownloadManager& manager) {
  return while_active(manager, [&] {
    manager.paused = false;
    manager.cancel_requested = true;
  });
}

Result<bool> is_download_active(DownloadManager& manager) {
  return with_lock(manager.mutex, kDownloadManagerUnavailable, [&] { return manager.active; });
}

}  // namespace veldrin::download
