#include "updater/launcher_updater.h"

#include "common/locked.h"
#include "common/not_available.h"

namespace veldrin::updater {

Result<bool> is_update_in_progress(LauncherUpdater& updater) {
  return with_lock(updater.mutex, kLauncherUpdaterUnavailable, [&] { return updater.in_progress; });
}

Result<Json> check_launcher_update(host::AppHandle&, const std::shared_ptr<LauncherUpdater>&) {
  return fail(kNotAvailableInThisBuild);
}

Status install_launcher_update(host::AppHandle&, const std::shared_ptr<LauncherUpdater>&) {
  return fail(kNotAvailableInThisBuild);
}

}  // namespace veldrin::updater
