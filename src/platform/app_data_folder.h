#pragma once
// The launcher's own per-user data folder (where the installation record lives).

#include <filesystem>

#include "common/result.h"

namespace veldrin::platform {

inline constexpr const char* kLauncherDataUnavailable = "Launcher data directory is unavailable.";
inline constexpr const char* kApplicationIdentifier = "com.veldrin.launcher";

// Linux: $XDG_DATA_HOME when absolute, else $HOME/.local/share, else the passwd home's
// .local/share; Windows: the roaming application-data known folder. Joined with the
// identifier. Fails with kLauncherDataUnavailable. Any thread. Nothing is created.
Result<std::filesystem::path> launcher_data_folder();

// The Linux rule over given values (null or empty = unset); for tests.
Result<std::filesystem::path> launcher_data_folder_from(const char* xdg_data_home, const char* home,
                                                        const char* passwd_home);

}  // namespace veldrin::platform
