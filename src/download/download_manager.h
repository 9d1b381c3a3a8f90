#pragma once
// The one game download or repair run: its shared flags and the commands that act on them.

#include <memory>
#include <mutex>
#include <string>

#include "common/result.h"
#include "host/app_handle.h"
#include "installation/remote_game_version.h"

namespace veldrin::download {

inline constexpr const char* kDownloadManagerUnavailable = "Download manager is unavailable.";

// Managed state. The flags are read and written only under the mutex.
struct DownloadManager {
  std::mutex mutex;
  bool paused = false;
  bool cancel_requested = false;
  bool active = false;
};

Status start_install(host::AppHandle& app, const std::shared_ptr<DownloadManager>& manager,
                     const std::string& install_path,
                     const installation::RemoteGameVersion& game);
Status start_repair(host::AppHandle& app, const std::shared_ptr<DownloadManager>& manager,
                    const installation::RemoteGameVersion& game);
Status pause_download(DownloadManager& manager);
Status resume_download(DownloadManager& manager);
Status cancel_download(DownloadManager& manager);

// Whether a run is active (also while paused).
Result<bool> is_download_active(DownloadManager& manager);

}  // namespace veldrin::download
