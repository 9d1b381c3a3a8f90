/*
 * Turns a progress report into the JSON payload of "game-download-progress" and supplies the words
 * and figures a run puts in it. average_speed and seconds_left derive the speed and the time left
 * from a byte count, the elapsed time and the published size.
 */
#include "download/download_progress.h"

#include <cmath>
#include <limits>

namespace veldrin::download {

Json to_json(const GameDownloadProgress& progress) {
  Json json = Json::object();
  json["operation"] = progress.operation;
  json["state"] = progress.state;
  json["bytesDownloaded"] = progress.bytes_downloaded;
  json["totalBytes"] = progress.total_bytes;
  json["bytesPerSecond"] = progress.bytes_per_second;
  json["etaSeconds"] = json_or_null(progress.eta_seconds);
  json["message"] = json_or_null(progress.message);
  json["error"] = json_or_null(progress.error);
  return json;
}

void emit_progress(host::AppHandle& app, const GameDownloadProgress& progress) {
  app.emit(kGameDownloadProgressEvent, to_compact_text(to_json(progress)));
}

const char* operation_text(DownloadOperation operation) {
  return operation == DownloadOperation::kInstall ? "INSTALL" : "REPAIR";
}

const char* operation_word(DownloadOperation operation) {
  return operation == DownloadOperation::kInstall ? "Installation" : "Repair";
}

std::uint64_t average_speed(std::uint64_t count, std::chrono::nanoseconds elapsed) {
  double seconds = std::chrono::duration<double>(elapsed).count();
  // The 0.1 s floor keeps an early chunk from showing a huge speed: 1,000,000 bytes after 0.05 s
  // gives 10,000,000 per second, not 20,000,000.
  double speed = static_cast<double>(count) / std::max(seconds, 0.1);
  if (!(speed > 0)) return 0;
  // 2^64 as a double; anything at or above it saturates.
  if (speed >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(speed);
}

std::optional<std::uint64_t> seconds_left(std::uint64_t size, std::uint64_t count,
                                          std::uint64_t speed) {
  if (speed == 0) return std::nullopt;
  // Example: size 100, count 40 and speed 7 give 60 / 7 = 8 seconds; a count past the size gives 0
  // rather than wrapping around.
  return (size > count ? size - count : 0) / speed;
}

}  // namespace veldrin::download
