#include "download/download_manager.h"

#include "common/locked.h"
#include "common/not_available.h"

namespace veldrin::download {

Status start_install(host::AppHandle&, const std::shared_ptr<DownloadManager>&,
                     const std::string&, const installation::RemoteGameVersion&) {
  return fail(kNotAvailableInThisBuild);
}

Status start_repair(host::AppHandle&, const std::shared_ptr<DownloadManager>&,
                    const installation::RemoteGameVersion&) {
  return fail(kNotAvailableInThisBuild);
}

Status pause_download(DownloadManager&) { return fail(kNotAvailableInThisBuild); }
Status resume_download(DownloadManager&) { return fail(kNotAvailableInThisBuild); }
Status cancel_download(DownloadManager&) { return fail(kNotAvailableInThisBuild); }

Result<bool> is_download_active(DownloadManager& manager) {
  return with_lock(manager.mutex, kDownloadManagerUnavailable, [&] { return manager.active; });
}

}  // namespace veldrin::download
