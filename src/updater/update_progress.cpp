/*
 * Builds the payloads of the progress event and sends them as compact JSON text. The four builders
 * fix the state and the user-facing message. Only failed_progress carries an error sentence.
 */
#include "updater/update_progress.h"

namespace veldrin::updater {

Json to_json(const LauncherUpdateProgress& progress) {
  Json json = Json::object();
  json["state"] = progress.state;
  json["downloadedBytes"] = progress.downloaded_bytes;
  // json_or_null writes null when the total is unknown.
  json["totalBytes"] = json_or_null(progress.total_bytes);
  json["message"] = progress.message;
  json["error"] = json_or_null(progress.error);
  return json;
}

LauncherUpdateProgress download_started_progress() {
  return {"DOWNLOADING", 0, std::nullopt, "Downloading signed launcher update\u2026", std::nullopt};
}

LauncherUpdateProgress chunk_received_progress(std::uint64_t downloaded,
                                               std::optional<std::uint64_t> total) {
  return {"DOWNLOADING", downloaded, total, "Verifying signed launcher update\u2026", std::nullopt};
}

LauncherUpdateProgress installing_progress() {
  return {"INSTALLING", 0, std::nullopt, "Installing verified launcher update\u2026", std::nullopt};
}

LauncherUpdateProgress failed_progress(const std::string& sentence) {
  // The given sentence goes into `error`, while `message` stays fixed. The byte counts are reset
  // to 0 and no total.
  return {"FAILED", 0, std::nullopt,
          "Launcher update failed safely; the current launcher remains available.", sentence};
}

void emit_update_progress(host::AppHandle& app, const LauncherUpdateProgress& progress) {
  app.emit(kUpdateProgressEvent, to_compact_text(to_json(progress)));
}

}  // namespace veldrin::updater
