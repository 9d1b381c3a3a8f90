#pragma once
// The launcher's own update: its shared flag, the check and the install.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "host/app_handle.h"
#include "updater/updater_dependencies.h"

namespace veldrin::updater {

inline constexpr const char* kLauncherUpdaterUnavailable = "Launcher updater is unavailable.";
inline constexpr const char* kCheckFailedSentence = "Unable to check for launcher updates.";
inline constexpr const char* kUpdateInProgress = "A launcher update is already in progress.";
inline constexpr const char* kNoUpdateAvailable = "No launcher update is currently available.";
inline constexpr const char* kInstallFailed =
    "Launcher update verification or installation failed.";
inline constexpr const char* kWaitForGameDownload =
    "Wait for the game download to finish before updating the launcher.";

// The answer of "check_launcher_update".
struct LauncherUpdateCheck {
  std::string state;  // "CURRENT" or "AVAILABLE"
  std::string current_version;
  std::optional<std::string> available_version;
  std::string message;
};

// Called once with the outcome of a check a caller asked for (see update_commands.h).
using CheckReply = std::function<void(const Result<LauncherUpdateCheck>&)>;

// Managed state. Its fields are read and written only under the mutex.
struct LauncherUpdater {
  std::mutex mutex;
  bool in_progress = false;  // an install runs
  // The callers of the check that runs, each owed its outcome; empty while none runs.
  std::vector<CheckReply> check_replies;
};

Result<bool> is_update_in_progress(LauncherUpdater& updater);

// Keys in the order state, currentVersion, availableVersion (null when absent), message.
Json to_json(const LauncherUpdateCheck& check);

// Both run on a background task, never on the main thread.
//
// The check asks the endpoint and reports; it takes no lock, reads no flag and emits nothing.
// Fails with "Launcher updates are not configured for this build.", "Launcher update
// configuration is invalid.", "Launcher update service is unavailable.", a sentence of
// https_client_ready (before any request) or "Unable to check for launcher updates.". Without
// dependencies: default_updater_dependencies().
Result<LauncherUpdateCheck> check_launcher_update();
Result<LauncherUpdateCheck> check_launcher_update(const UpdaterDependencies& dependencies);

// The install checks again, downloads the offered file with "launcher-update-progress"
// events, verifies its signature, starts its installer and then asks the application to
// exit with status 0. Refused without an event or a change: "Launcher updater is
// unavailable.", "A launcher update is already in progress.", "Wait for the game download
// to finish before updating the launcher." (also "Download manager is unavailable.").
// Every later failure sends "FAILED", clears the flag and returns its sentence; the
// launcher keeps running. A game download begun meanwhile stops the installer start with
// the same waiting sentence. The attempt's temporary folder stays behind. Without
// dependencies: default_updater_dependencies().
Status install_launcher_update(host::AppHandle& app,
                               const std::shared_ptr<LauncherUpdater>& updater);
Status install_launcher_update(host::AppHandle& app,
                               const std::shared_ptr<LauncherUpdater>& updater,
                               const UpdaterDependencies& dependencies);

// The install in its halves, for a caller that answers the refusals before it starts a task.
// begin_update_install refuses as above (no event, nothing changed) or sets the flag; then
// finish_update_install does the rest, or update_install_failed takes the failure path (the
// "FAILED" event, the flag cleared) with a sentence of the caller's and returns it.
Status begin_update_install(host::AppHandle& app, LauncherUpdater& updater);
Status finish_update_install(host::AppHandle& app, LauncherUpdater& updater,
                             const UpdaterDependencies& dependencies);
Status update_install_failed(host::AppHandle& app, LauncherUpdater& updater,
                             const std::string& sentence);

}  // namespace veldrin::updater
