#pragma once
// The one game download or repair run: its shared flags, the starts that admit a run, and
// the commands that steer it. Everything here is synchronous and holds the lock only to read
// or write the flags. The starts and the flag commands run on the main thread.

#include <filesystem>
#include <memory>
#include <string>

#include "common/result.h"
#include "download/download_run.h"
#include "host/app_handle.h"
#include "installation/remote_game_version.h"

namespace veldrin::download {

inline constexpr const char* kNoDownloadActive = "No download is active.";
inline constexpr const char* kAnotherInstallationActive =
    "Another game installation is already active.";
inline constexpr const char* kNotEnoughSpaceForInstallation =
    "There is not enough free disk space for this installation.";

// Checks that requests can be made (https_client_ready) and the release, validates the
// folder, prepares it (unless it holds only what ended launchers left, which the run removes
// before its download: installation::holds_only_abandoned_names), then begin_operation. Fails
// with the sentences of those checks and of begin_operation; a folder created here stays.
// Without dependencies: default_download_dependencies(), whose failure comes first.
Status start_install(host::AppHandle& app, const std::shared_ptr<DownloadManager>& manager,
                     const std::string& install_path, const installation::RemoteGameVersion& game);
Status start_install(host::AppHandle& app, const std::shared_ptr<DownloadManager>& manager,
                     const std::string& install_path, const installation::RemoteGameVersion& game,
                     const DownloadDependencies& dependencies);

// Checks that requests can be made and the release, finds the recorded launcher-managed
// folder (canonical), refuses one whose temporary names would lie inside it (a mount point or
// a volume root) with "Repair is unavailable for this installation. Reinstall Veldrin into a
// new folder instead.", refuses one that a game started by any launcher runs from with "Close
// Veldrin before starting a repair.", then begin_operation (the run removes what ended
// launchers left beside it). Without dependencies: as start_install.
Status start_repair(host::AppHandle& app, const std::shared_ptr<DownloadManager>& manager,
                    const installation::RemoteGameVersion& game);
Status start_repair(host::AppHandle& app, const std::shared_ptr<DownloadManager>& manager,
                    const installation::RemoteGameVersion& game,
                    const DownloadDependencies& dependencies);

// Refuses when the volume of folder has less than twice the size free (skipped when it cannot
// be read), when the lock is unavailable, or while a run is active; otherwise admits the run
// and starts the task in the background. Nothing is sent on a refusal.
Status begin_operation(host::AppHandle& app, const std::shared_ptr<DownloadManager>& manager,
                       const std::filesystem::path& folder,
                       const installation::RemoteGameVersion& game, DownloadOperation operation,
                       const DownloadDependencies& dependencies);

// Each fails with "No download is active." while idle. The task notices at its next check.
Status pause_download(DownloadManager& manager);
Status resume_download(DownloadManager& manager);
Status cancel_download(DownloadManager& manager);  // also clears a pause

// Whether a run is active (also while paused).
Result<bool> is_download_active(DownloadManager& manager);

}  // namespace veldrin::download
