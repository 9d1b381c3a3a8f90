/*
 * Runs the launcher's self-update: a check, and an install that repeats the check, downloads,
 * verifies, prepares and starts the installer, then exits. Both share check_with_limit, which
 * loads the settings, prepares a client with a time limit and asks the endpoint.
 * begin_update_install claims the in_progress flag of the shared LauncherUpdater before anything
 * else. The flag is cleared only when a game download refuses the start or through
 * update_install_failed; after a successful start it stays set while the process exits. Game
 * downloads are checked when the install begins and again just before the installer starts.
 */
#include "updater/launcher_updater.h"

#include "common/locked.h"
#include "common/utf8.h"
#include "config/identity.h"
#include "download/download_manager.h"
#include "platform/environment.h"
#include "updater/installer_preparation.h"
#include "updater/minisign.h"
#include "updater/update_check.h"
#include "updater/update_download.h"
#include "updater/update_progress.h"
#include "updater/update_settings.h"

namespace veldrin::updater {

namespace {

// The settings, the prepared client and its answer.
struct CheckOutcome {
  UpdateClient client;
  std::optional<OfferedUpdate> offered;
};

// The steps run in order: settings, client with the given limit, readiness, request. Earlier steps
// pass their own sentences through, but any error from the request itself is replaced by the
// single check sentence.
Result<CheckOutcome> check_with_limit(const UpdaterDependencies& dependencies,
                                      std::chrono::seconds limit) {
  Result<LauncherUpdateSettings> settings =
      load_update_settings(dependencies.public_key, dependencies.endpoint);
  if (!settings) return fail(settings.error());
  Result<UpdateClient> client = configure_update_client(*settings, limit, dependencies);
  if (!client) return fail(client.error());
  // Before the first request: a missing network library is told as such.
  if (Status ready = platform::https_client_ready(); !ready) return fail(ready.error());
  Result<std::optional<OfferedUpdate>> offered = check_for_update(*client);
  if (!offered) return fail(kCheckFailedSentence);
  return CheckOutcome{std::move(*client), std::move(*offered)};
}

// Ending the process would cut a game download or a repair mid-swap.
Status require_no_game_download(host::AppHandle& app) {
  // The manager comes from the app's managed state. If is_download_active itself fails, that error
  // is returned as the refusal.
  Result<bool> downloading =
      download::is_download_active(*host::managed_state<download::DownloadManager>(app));
  if (!downloading) return fail(downloading.error());
  if (*downloading) return fail(kWaitForGameDownload);
  return ok();
}

// Steps after the flag was set; any failure is the sentence the failure path reports.
Status download_verify_and_start(host::AppHandle& app, const UpdaterDependencies& dependencies) {
  // The install uses its own time limit and asks the endpoint again, so what gets installed is the
  // current offer rather than the result of any earlier check.
  Result<CheckOutcome> checked =
      check_with_limit(dependencies, dependencies.install_check_time_limit);
  if (!checked) return fail(checked.error());
  // The flag is already set at this point, so "no update" has to be a failure; that way the caller
  // clears the flag through the failure path.
  if (!checked->offered) return fail(kNoUpdateAvailable);
  const OfferedUpdate& update = *checked->offered;

  emit_update_progress(app, download_started_progress());
  // The download reuses the user agent of the configured client, together with the trust,
  // environment, low-speed time and size limit from the dependencies.
  UpdateDownloadOptions options{checked->client.user_agent, dependencies.trust,
                                dependencies.environment, dependencies.download_low_speed_time,
                                dependencies.download_max_bytes};
  Result<std::vector<std::uint8_t>> file =
      download_update_file(update.download_url, options,
                           [&](std::uint64_t downloaded, std::optional<std::uint64_t> total) {
                             emit_update_progress(app, chunk_received_progress(downloaded, total));
                           });
  // The download's own error is dropped; as with the signature and preparation failures below,
  // only the generic install sentence goes out.
  if (!file) return fail(kInstallFailed);
  emit_update_progress(app, installing_progress());

  // The public key is the one the client was configured with, so only a file signed for that key
  // reaches installer preparation.
  if (!verify_minisign(*file, update.signature, checked->client.pubkey)) {
    return fail(kInstallFailed);
  }

  InstallerPreparation preparation;
  preparation.temp_root = dependencies.temp_root;
  preparation.product_name = config::kProductName;
  preparation.version = to_string(update.version);
  preparation.mode = dependencies.install_mode;
  // launcher_arguments is a callable that may be empty. When it is set, each argument is made
  // valid UTF-8, as the preparation requires.
  if (dependencies.launcher_arguments) {
    for (const std::string& argument : dependencies.launcher_arguments()) {
      preparation.launcher_arguments.push_back(to_valid_utf8(argument));
    }
  }
  // The msiexec program path is derived from the SYSTEMROOT environment value.
  preparation.msiexec =
      msiexec_program(platform::read_environment(dependencies.environment, "SYSTEMROOT"));
  Result<platform::InstallerLaunch> launch = prepare_installer(*file, preparation);
  if (!launch) return fail(kInstallFailed);
  // A game download may have begun while this one ran.
  if (Status idle = require_no_game_download(app); !idle) return idle;
  // A missing starter and a start that reports false are both failures, so the process exits only
  // after an installer actually started.
  if (dependencies.installer_start == nullptr || !dependencies.installer_start->start(*launch)) {
    return fail(kInstallFailed);
  }
  return ok();
}

}  // namespace

Result<bool> is_update_in_progress(LauncherUpdater& updater) {
  // The flag is read under the updater's mutex, like every other access to it in this file.
  return with_lock(updater.mutex, kLauncherUpdaterUnavailable, [&] { return updater.in_progress; });
}

Json to_json(const LauncherUpdateCheck& check) {
  Json json = Json::object();
  json["state"] = check.state;
  json["currentVersion"] = check.current_version;
  json["availableVersion"] = json_or_null(check.available_version);
  json["message"] = check.message;
  return json;
}

Result<LauncherUpdateCheck> check_launcher_update() {
  return check_launcher_update(default_updater_dependencies());
}

Result<LauncherUpdateCheck> check_launcher_update(const UpdaterDependencies& dependencies) {
  Result<CheckOutcome> checked = check_with_limit(dependencies, dependencies.check_time_limit);
  if (!checked) return fail(checked.error());
  // The version as the client parsed it, written out again.
  const std::string current = to_string(checked->client.current_version);
  // Only two states come out: "CURRENT" with no available version, or "AVAILABLE" with the offered
  // version written back as text.
  if (!checked->offered) {
    return LauncherUpdateCheck{"CURRENT", current, std::nullopt, "Your launcher is up to date."};
  }
  return LauncherUpdateCheck{"AVAILABLE", current, to_string(checked->offered->version),
                             "A signed launcher update is available."};
}

Status install_launcher_update(host::AppHandle& app,
                               const std::shared_ptr<LauncherUpdater>& updater) {
  return install_launcher_update(app, updater, default_updater_dependencies());
}

Status install_launcher_update(host::AppHandle& app,
                               const std::shared_ptr<LauncherUpdater>& updater,
                               const UpdaterDependencies& dependencies) {
  if (Status begun = begin_update_install(app, *updater); !begun) return begun;
  return finish_update_install(app, *updater, dependencies);
}

Status begin_update_install(host::AppHandle& app, LauncherUpdater& updater) {
  // A false result means another install already holds the flag; an error means the lock could not
  // be used, and either way nothing was changed.
  Result<bool> started =
      claim_flag(updater.mutex, updater.in_progress, kLauncherUpdaterUnavailable);
  if (!started) return fail(started.error());
  if (!*started) return fail(kUpdateInProgress);
  // Refused like the two above: no event, and the flag as it was.
  if (Status idle = require_no_game_download(app); !idle) {
    (void)with_lock(updater.mutex, kLauncherUpdaterUnavailable,
                    [&] { updater.in_progress = false; });
    return idle;
  }
  return ok();
}

Status finish_update_install(host::AppHandle& app, LauncherUpdater& updater,
                             const UpdaterDependencies& dependencies) {
  // Every failure of the later steps goes through update_install_failed, so the "FAILED" event is
  // sent and the flag is cleared.
  Status outcome = download_verify_and_start(app, dependencies);
  if (!outcome) return update_install_failed(app, updater, outcome.error());
  // The installer has started and will start the launcher again; this one makes way.
  app.exit(0);
  return ok();
}

Status update_install_failed(host::AppHandle& app, LauncherUpdater& updater,
                             const std::string& sentence) {
  // The event goes out before the flag is cleared. The lock's result is ignored because the caller
  // receives the failure sentence either way.
  emit_update_progress(app, failed_progress(sentence));
  (void)with_lock(updater.mutex, kLauncherUpdaterUnavailable, [&] { updater.in_progress = false; });
  return fail(sentence);
}

}  // namespace veldrin::updater
