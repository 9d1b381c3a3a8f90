/*
 * Chooses where a run's temporary names go: the parent folder, unless the folder has no lexical
 * parent or is a mount point.
 */
#include "filesystem/temporary_names_folder.h"

#include <optional>

#include "filesystem/paths.h"
#include "platform/file_system.h"

namespace veldrin::filesystem {

namespace fs = std::filesystem;

fs::path temporary_names_folder(const fs::path& folder) {
  std::optional<fs::path> parent = path_parent(folder);
  if (!parent) return folder;
  std::optional<bool> mounted = platform::is_mount_point(folder);
  // An unknown answer from the mount check counts as not mounted.
  if (mounted && *mounted) return folder;
  return *parent;
}

}  // namespace veldrin::filesystem
