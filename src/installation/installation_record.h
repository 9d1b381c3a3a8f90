#pragma once
// The installation record "game-installation.json" in the launcher's data folder, the
// ownership marker ".veldrin-installation" in the game folder, and the checks that decide
// whether an installation may be launched or repaired. Nothing is cached: each call reads
// the files again. Any thread; blocking file work.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "installation/ownership_marker.h"

namespace veldrin::installation {

inline constexpr const char* kRecordFileName = "game-installation.json";

inline constexpr const char* kNoValidInstallation = "No valid game installation was found.";
inline constexpr const char* kRecordNotSaved = "Installation information could not be saved.";
inline constexpr const char* kMarkerNotSaved = "Installation ownership marker could not be saved.";
inline constexpr const char* kExecutablePathUnsafe = "The saved game executable path is unsafe.";
inline constexpr const char* kInstallationUnavailable = "The game installation is unavailable.";
inline constexpr const char* kExecutableMissing = "The game executable is missing.";
inline constexpr const char* kExecutableUnavailable = "The game executable is unavailable.";
inline constexpr const char* kNoRepairableInstallation =
    "No repairable Veldrin installation was found.";
inline constexpr const char* kRepairUnavailable =
    "Repair is unavailable for this installation. Reinstall Veldrin into a new folder instead.";

struct GameInstallMetadata {
  std::string version;
  std::string install_path;  // "installPath", as the download task passed it
  std::string executable;    // relative to install_path
};

// The functions below take the launcher's data folder (platform::launcher_data_folder, read
// by their callers) so tests can point them at a temporary folder.

// data folder / "game-installation.json".
std::filesystem::path installation_record_path(const std::filesystem::path& data_folder);

// Fails with "No valid game installation was found.".
Result<GameInstallMetadata> load_installation_record(const std::filesystem::path& data_folder);

// Writes the marker into install_path (which must exist), then the record, both in place.
// Fails with "Installation information could not be saved." or "Installation ownership marker
// could not be saved." (the record is then untouched).
Status save_installation_record(const std::filesystem::path& data_folder,
                                const GameInstallMetadata& record);

// The record's reading rules: one object with the three string keys once each (others
// skipped), or an array of exactly three strings; white space around; no BOM, no raw NUL.
std::optional<GameInstallMetadata> parse_installation_record(std::string_view text);

// Compact JSON, keys "version", "installPath", "executable", no trailing line feed.
// Nothing when a field is not valid UTF-8.
std::optional<std::string> serialize_installation_record(const GameInstallMetadata& record);

// The canonical path of the saved executable: an existing regular file inside the canonical
// install folder. Fails with kExecutablePathUnsafe, kInstallationUnavailable,
// kExecutableMissing or kExecutableUnavailable.
Result<std::filesystem::path> resolve_saved_executable(const GameInstallMetadata& record);

// The canonical install folder of the record when it holds the exact ownership marker, or
// holds only an ended launcher's interrupted move (installation/move_marker.h). A repair
// backup that a crashed repair left in place of the folder is put back first
// (installation/run_leftovers.h). Fails with the sentences of load_installation_record,
// kNoRepairableInstallation or kRepairUnavailable.
Result<std::filesystem::path> find_repairable_installation(
    const std::filesystem::path& data_folder);

}  // namespace veldrin::installation
