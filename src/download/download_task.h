#pragma once
// The download, verify and install task of one admitted run. It reports every step on
// "game-download-progress", ends with exactly one READY, CANCELLED or FAILED report, and
// only then clears the three flags. Runs on a background task; nobody waits for it.

#include <filesystem>
#include <memory>

#include "download/download_manager.h"
#include "host/app_handle.h"
#include "installation/remote_game_version.h"

namespace veldrin::download {

// What begin_operation hands to the task, which owns it from then on.
struct DownloadRun {
  std::shared_ptr<DownloadManager> manager;
  host::AppHandle* app = nullptr;  // lives as long as the process
  std::filesystem::path folder;    // the game folder F
  installation::RemoteGameVersion release;
  DownloadOperation operation = DownloadOperation::kInstall;
  DownloadDependencies dependencies;
};

void run_game_download(DownloadRun run);

}  // namespace veldrin::download
