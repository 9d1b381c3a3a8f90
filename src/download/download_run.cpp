/*
 * Reads the cancel flag under the manager's lock; a lock failure and a requested cancel both come
 * back as failures.
 */
#include "download/download_run.h"

#include "common/locked.h"

namespace veldrin::download {

Status check_cancel(DownloadManager& manager) {
  Result<bool> cancelled = with_lock(manager.mutex, kDownloadManagerUnavailable,
                                     [&] { return manager.cancel_requested; });
  if (!cancelled) return fail(cancelled.error());
  if (*cancelled) return fail(kInstallCancelled);
  return ok();
}

}  // namespace veldrin::download
