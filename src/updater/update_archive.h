#pragma once
// Extracting a ZIP update into the attempt's folder, and picking its installer.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "common/result.h"

namespace veldrin::updater {

// Every entry below `folder`: folder entries (ending in "/" or "\") as folders, the others as
// new files. An entry naming a root, a drive, ".." or an empty component fails before anything
// of it is written. What earlier entries wrote stays on failure.
Status extract_update_archive(std::span<const std::uint8_t> archive,
                              const std::filesystem::path& folder);

enum class ArchiveInstaller { kSetup, kPackage };

struct PickedInstaller {
  std::filesystem::path path;
  ArchiveInstaller kind;
};

// The first entry of the folder's listing whose extension is exactly "exe" (a setup) or
// "msi" (a package); nothing when there is none.
std::optional<PickedInstaller> pick_installer(const std::filesystem::path& folder);

}  // namespace veldrin::updater
