#pragma once
// The launcher's own dependencies of a download run, read once where a run is asked for.

#include "common/result.h"
#include "download/download_run.h"

namespace veldrin::download {

// The built-in root authorities, the launcher's data folder and the volume's free space.
// Fails with "Launcher data directory is unavailable.". Any thread; nothing is created.
Result<DownloadDependencies> default_download_dependencies();

}  // namespace veldrin::download
