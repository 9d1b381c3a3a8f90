#include "app/termination.h"

#include <chrono>
#include <memory>
#include <thread>

#include "download/download_manager.h"
#include "host/tasks.h"

namespace veldrin::app {

namespace {

constexpr std::chrono::milliseconds kRunCheckInterval{20};

}  // namespace

void quit_on_termination_signal(host::AppHandle& app) {
  auto downloads = host::managed_state<download::DownloadManager>(app);
  // Refused when no run is active (or the manager is unavailable): nothing to wait for.
  if (!download::cancel_download(*downloads)) {
    app.exit(0);
    return;
  }
  // The task sees the cancel at its next check point and removes its files; it clears the
  // active flag only after its final report, so the exit is queued behind that report.
  host::spawn_task([&app, downloads] {
    for (;;) {
      Result<bool> active = download::is_download_active(*downloads);
      if (!active || !*active) break;
      std::this_thread::sleep_for(kRunCheckInterval);
    }
    app.exit(0);
  });
}

}  // namespace veldrin::app
