#pragma once
// The "launcher-update-progress" event and its payload.

#include <cstdint>
#include <optional>
#include <string>

#include "common/json.h"
#include "host/app_handle.h"

namespace veldrin::updater {

inline constexpr const char* kUpdateProgressEvent = "launcher-update-progress";

struct LauncherUpdateProgress {
  std::string state;  // "DOWNLOADING", "INSTALLING" or "FAILED"
  std::uint64_t downloaded_bytes = 0;
  std::optional<std::uint64_t> total_bytes;
  std::string message;
  std::optional<std::string> error;
};

// Keys in the order state, downloadedBytes, totalBytes, message, error; absent ones null.
Json to_json(const LauncherUpdateProgress& progress);

LauncherUpdateProgress download_started_progress();
LauncherUpdateProgress chunk_received_progress(std::uint64_t downloaded,
                                               std::optional<std::uint64_t> total);
LauncherUpdateProgress installing_progress();
LauncherUpdateProgress failed_progress(const std::string& sentence);

// Any thread; a failed delivery is ignored.
void emit_update_progress(host::AppHandle& app, const LauncherUpdateProgress& progress);

}  // namespace veldrin::updater
