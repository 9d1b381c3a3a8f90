#pragma once
// "get_game_installation" and "validate_game_installation". Main thread (the dispatcher).
// They read files, except that each first puts back the recorded folder when a crashed
// repair left it only as its backup (installation/run_leftovers.h).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "common/json.h"
#include "common/result.h"
#include "installation/installation_record.h"

namespace veldrin::installation {

inline constexpr const char* kStoredRecordUnreadable =
    "Stored installation information could not be read.";
inline constexpr const char* kStoredRecordInvalid = "Stored installation information is invalid.";
inline constexpr const char* kBrokenInstallationMessage =
    "The saved game installation is incomplete or unsafe. Use Repair to restore a "
    "launcher-managed installation.";
inline constexpr const char* kHealthyMessage =
    "The saved installation path and game executable are available.";
inline constexpr const char* kRepairRequiredMessage =
    "The installation is incomplete, missing its executable, or uses an unsafe path. Repair "
    "will replace it from the verified release archive.";
// A repair works on the recorded folder, so without it only a new install helps.
inline constexpr const char* kFolderMissingMessage =
    "The installation folder is missing. Choose a location to install Veldrin again.";

struct GameInstallationInfo {
  std::string state;  // "NOT_INSTALLED", "READY" or "BROKEN"
  std::optional<std::string> install_path;
  std::optional<std::string> installed_version;
  std::optional<std::string> executable_path;
  std::optional<std::uint64_t> required_bytes;  // always empty
  std::optional<std::uint64_t> available_bytes;
  std::optional<std::string> message;
};
Json to_json(const GameInstallationInfo& info);

struct GameInstallationValidation {
  std::string state;  // "HEALTHY", "REPAIR_REQUIRED" or "FOLDER_MISSING"
  std::string message;
  std::optional<std::string> installed_version;
};
Json to_json(const GameInstallationValidation& validation);

// Fails with kStoredRecordUnreadable or kStoredRecordInvalid; a missing record answers
// NOT_INSTALLED. Without a data folder: the launcher's own, or its sentence when it has none.
Result<GameInstallationInfo> get_game_installation();
Result<GameInstallationInfo> get_game_installation(const std::filesystem::path& data_folder);

// HEALTHY, FOLDER_MISSING when the record is read but its absolute installPath leads
// to nothing, else REPAIR_REQUIRED; never fails. Without a data folder: the launcher's own,
// and without that there is no record to trust, so the answer is a repair.
GameInstallationValidation validate_game_installation();
GameInstallationValidation validate_game_installation(const std::filesystem::path& data_folder);

// The REPAIR_REQUIRED answer, also for a launcher without a data folder.
GameInstallationValidation repair_required();

}  // namespace veldrin::installation
