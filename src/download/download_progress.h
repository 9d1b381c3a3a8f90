#pragma once
// The payload of "game-download-progress" and how a run sends it. Any thread.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "common/json.h"
#include "download/download_run.h"
#include "host/app_handle.h"

namespace veldrin::download {

inline constexpr const char* kGameDownloadProgressEvent = "game-download-progress";

// The eight keys in this order: operation, state, bytesDownloaded, totalBytes,
// bytesPerSecond, etaSeconds, message, error; absent values are written as null. Built with
// designated initializers: a report names the fields it sets, the rest are 0 or absent.
struct GameDownloadProgress {
  std::string operation;  // "INSTALL" or "REPAIR"
  std::string state;
  std::uint64_t bytes_downloaded = 0;
  std::uint64_t total_bytes = 0;
  std::uint64_t bytes_per_second = 0;
  std::optional<std::uint64_t> eta_seconds{};
  std::optional<std::string> message{};
  std::optional<std::string> error{};
};

Json to_json(const GameDownloadProgress& progress);

// Sends the payload to every listener; a failed delivery is dropped.
void emit_progress(host::AppHandle& app, const GameDownloadProgress& progress);

// "INSTALL" or "REPAIR".
const char* operation_text(DownloadOperation operation);

// "Installation" or "Repair".
const char* operation_word(DownloadOperation operation);

// The average speed since the start: count / max(elapsed, 0.1 s), truncated, saturating.
std::uint64_t average_speed(std::uint64_t count, std::chrono::nanoseconds elapsed);

// Seconds left at that speed (integer quotient); none when the speed is 0.
std::optional<std::uint64_t> seconds_left(std::uint64_t size, std::uint64_t count,
                                          std::uint64_t speed);

}  // namespace veldrin::download
