#pragma once
// The launcher's own update: its shared flag, the check and the install.

#include <memory>
#include <mutex>

#include "common/json.h"
#include "common/result.h"
#include "host/app_handle.h"

namespace veldrin::updater {

inline constexpr const char* kLauncherUpdaterUnavailable = "Launcher updater is unavailable.";

// Managed state. The flag is read and written only under the mutex.
struct LauncherUpdater {
  std::mutex mutex;
  bool in_progress = false;
};

Result<bool> is_update_in_progress(LauncherUpdater& updater);

// Both run on a background task, never on the main thread.
Result<Json> check_launcher_update(host::AppHandle& app,
                                   const std::shared_ptr<LauncherUpdater>& updater);
Status install_launcher_update(host::AppHandle& app,
                               const std::shared_ptr<LauncherUpdater>& updater);

}  // namespace veldrin::updater
