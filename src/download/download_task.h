#pragma once
// The download, verify and install task of one admitted run. It reports every step on
// "game-download-progress", ends with exactly one READY, CANCELLED or FAILED report, and
// only then clears the three flags. Runs on a background task; nobody waits for it.

#include "download/download_run.h"

namespace veldrin::download {

void run_game_download(DownloadRun run);

}  // namespace veldrin::download
