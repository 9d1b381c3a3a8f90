#pragma once
// What one game download or repair run is made of: the manager's shared flags and the task's
// cancel check on them, the kind of run, what the run reaches outside itself, and what
// begin_operation hands to the task.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "common/result.h"
#include "host/app_handle.h"
#include "installation/remote_game_version.h"
#include "platform/https_client.h"

namespace veldrin::download {

inline constexpr const char* kDownloadManagerUnavailable = "Download manager is unavailable.";
// The token by which the task tells a cancel from a failure; never shown to the user.
inline constexpr const char* kInstallCancelled = "INSTALL_CANCELLED";

// Managed state. The flags are read and written only under the mutex.
struct DownloadManager {
  std::mutex mutex;
  bool paused = false;
  bool cancel_requested = false;
  bool active = false;  // from admission until the task has sent its final report
};

// Fails with "INSTALL_CANCELLED" once a cancel was asked, or "Download manager is
// unavailable."; does not look at the pause. The task's check points call it.
Status check_cancel(DownloadManager& manager);

enum class DownloadOperation { kInstall, kRepair };

// What a run reaches outside itself, complete: default_download_dependencies() gives the
// launcher's own; tests replace a field to point a run at a local server, a temporary data
// folder or a scripted free-space reading.
struct DownloadDependencies {
  platform::HttpsTrust trust;
  std::filesystem::path data_folder;  // where the installation record is kept
  // The free bytes of the volume that holds a path, or none when they cannot be read.
  std::function<std::optional<std::uint64_t>(const std::filesystem::path&)> free_space;
};

// What begin_operation hands to the task, which owns it from then on.
struct DownloadRun {
  std::shared_ptr<DownloadManager> manager;
  host::AppHandle* app = nullptr;  // lives as long as the process
  std::filesystem::path folder;    // the game folder F
  installation::RemoteGameVersion release;
  DownloadOperation operation = DownloadOperation::kInstall;
  DownloadDependencies dependencies;
};

}  // namespace veldrin::download
