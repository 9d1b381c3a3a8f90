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
#include "host/app_handle.h"

namespace veldrin::installation {

inline constexpr const char* kRecordFileName = "game-installation.json";
inline constexpr const char* kMarkerFileName = ".veldrin-installation";
inline constexpr std::string_view kMarkerContent = "VELDRIN-INSTALLATION-V1\n";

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

// The launcher's data folder, or "Launcher data directory is unavailable.". The functions
// below take it so tests can point them at a temporary folder.
using DataFolder = Result<std::filesystem::path>;

// The data folder from the platform (what the application handle stands for).
DataFolder data_folder(host::AppHandle& app);

// data folder / "game-installation.json"; fails with the data folder's sentence.
Result<std::filesystem::path> installation_record_path(const DataFolder& folder);

// Fails with the data folder's sentence or "No valid game installation was found.".
Result<GameInstallMetadata> load_installation_record(const DataFolder& folder);
Result<GameInstallMetadata> load_installation_record(host::AppHandle& app);

// Writes the marker into install_path (which must exist), then the record, both in place.
// Fails with the data folder's sentence, "Installation information could not be saved." or
// "Installation ownership marker could not be saved." (the record is then untouched).
Status save_installation_record(const DataFolder& folder, const GameInstallMetadata& record);
Status save_installation_record(host::AppHandle& app, const GameInstallMetadata& record);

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

// The canonical install folder of the record when it holds the exact ownership marker.
// Fails with the sentences of load_installation_record, kNoRepairableInstallation or
// kRepairUnavailable.
Result<std::filesystem::path> find_repairable_installation(const DataFolder& folder);
Result<std::filesystem::path> find_repairable_installation(host::AppHandle& app);

}  // namespace veldrin::installation
