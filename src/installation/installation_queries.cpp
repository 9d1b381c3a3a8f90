/*
 * Answers the page's two questions about the recorded game installation. Both read the record from
 * the data folder, restore a folder left only as a crashed repair's backup, and then resolve the
 * saved executable inside the canonical folder. get_game_installation tells a missing record
 * (NOT_INSTALLED) from an unreadable or invalid one (a failure), and adds free space.
 * validate_game_installation folds every failure into FOLDER_MISSING or REPAIR_REQUIRED. to_json
 * maps fields to camelCase keys, with null for empty optionals.
 */
#include "installation/installation_queries.h"

#include <system_error>

#include "filesystem/free_space.h"
#include "filesystem/paths.h"
#include "filesystem/text_file.h"
#include "installation/run_leftovers.h"
#include "platform/app_data_folder.h"

namespace veldrin::installation {

namespace fs = std::filesystem;

namespace {

// The installation's volume: the folder itself while it exists, else its parent.
std::optional<std::uint64_t> installation_free_bytes(const std::string& install_path) {
  // For a folder not yet made, e.g. "/games/Veldrin", any status error switches to "/games" and
  // measures that volume; a path with no parent stays itself.
  fs::path folder(install_path);
  std::error_code error;
  (void)fs::status(folder, error);
  if (error) folder = filesystem::path_parent(folder).value_or(folder);
  return filesystem::available_space(folder);
}

bool folder_missing(const std::string& install_path) {
  const fs::path folder(install_path);
  std::error_code error;
  // A link to nothing counts as missing too: a repair could not find the folder through it.
  return folder.is_absolute() && fs::status(folder, error).type() == fs::file_type::not_found;
}

}  // namespace

Json to_json(const GameInstallationInfo& info) {
  Json value = Json::object();
  value["state"] = info.state;
  value["installPath"] = json_or_null(info.install_path);
  value["installedVersion"] = json_or_null(info.installed_version);
  value["executablePath"] = json_or_null(info.executable_path);
  // required_bytes is never set in this file, so requiredBytes is null in each answer built here.
  value["requiredBytes"] = json_or_null(info.required_bytes);
  value["availableBytes"] = json_or_null(info.available_bytes);
  value["message"] = json_or_null(info.message);
  return value;
}

Json to_json(const GameInstallationValidation& validation) {
  Json value = Json::object();
  value["state"] = validation.state;
  value["message"] = validation.message;
  value["installedVersion"] = json_or_null(validation.installed_version);
  return value;
}

Result<GameInstallationInfo> get_game_installation() {
  Result<fs::path> data_folder = platform::launcher_data_folder();
  if (!data_folder) return fail(data_folder.error());
  return get_game_installation(*data_folder);
}

Result<GameInstallationInfo> get_game_installation(const fs::path& data_folder) {
  const fs::path path = installation_record_path(data_folder);
  std::error_code error;
  (void)fs::status(path, error);
  GameInstallationInfo info;
  // Any status error, a record that does not exist included, answers NOT_INSTALLED. A record that
  // exists but cannot be read or parsed fails instead.
  if (error) {
    info.state = "NOT_INSTALLED";
    return info;
  }
  std::optional<std::string> text = filesystem::read_text_file(path);
  if (!text) return fail(kStoredRecordUnreadable);
  std::optional<GameInstallMetadata> record = parse_installation_record(*text);
  if (!record) return fail(kStoredRecordInvalid);
  // Restored before the executable is resolved, so a folder that a crashed repair left only as
  // backup is back at its path and can read READY.
  restore_abandoned_backup(record->install_path);

  Result<fs::path> executable = resolve_saved_executable(*record);
  // Starts as BROKEN and becomes READY only when both checks pass; path and version are reported,
  // and free space is filled, in either state.
  info.state = "BROKEN";
  info.install_path = record->install_path;
  info.installed_version = record->version;
  info.available_bytes = installation_free_bytes(record->install_path);
  // The error_code overload does not throw; a folder that fails the check leaves BROKEN with its
  // message.
  if (executable && fs::is_directory(record->install_path, error)) {
    info.state = "READY";
    info.executable_path = filesystem::path_to_text(*executable);
  } else {
    info.message = kBrokenInstallationMessage;
  }
  return info;
}

GameInstallationValidation validate_game_installation() {
  Result<fs::path> data_folder = platform::launcher_data_folder();
  // Without a data folder there is no record to trust, so the answer is a repair.
  if (!data_folder) return repair_required();
  return validate_game_installation(*data_folder);
}

GameInstallationValidation validate_game_installation(const fs::path& data_folder) {
  Result<GameInstallMetadata> record = load_installation_record(data_folder);
  if (record) restore_abandoned_backup(record->install_path);
  // resolve_saved_executable already checks the folder and the executable's place in it, so its
  // success alone means HEALTHY.
  if (record && resolve_saved_executable(*record)) {
    return GameInstallationValidation{"HEALTHY", kHealthyMessage, record->version};
  }
  // Reached only when the executable failed; a missing folder asks for a new install, since a
  // repair needs the recorded folder.
  if (record && folder_missing(record->install_path)) {
    return GameInstallationValidation{"FOLDER_MISSING", kFolderMissingMessage, std::nullopt};
  }
  return repair_required();
}

GameInstallationValidation repair_required() {
  return GameInstallationValidation{"REPAIR_REQUIRED", kRepairRequiredMessage, std::nullopt};
}

}  // namespace veldrin::installation
