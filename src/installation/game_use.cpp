/*
 * Opens a game folder through a descriptor of its parent plus its name, then takes a non-blocking
 * shared lock (a game) or exclusive lock (a swap) on it. game_runs_from probes with an exclusive
 * lock and reads its failure as a game in use.
 */
#include "installation/game_use.h"

namespace veldrin::installation {

namespace fs = std::filesystem;

std::optional<platform::FileDescriptor> hold_for_game(const fs::path& folder) {
  std::optional<platform::ParentFolder> parent = platform::open_parent_folder(folder);
  std::optional<platform::FileDescriptor> opened =
      parent ? platform::open_folder_at(parent->folder.get(), parent->name) : std::nullopt;
  // An engaged but invalid descriptor keeps this case apart from the nullopt of a swap in
  // progress.
  if (!opened) return platform::FileDescriptor();
  // Checked again once locked: a swap that ended meanwhile put another folder at the path.
  if (!platform::try_lock(opened->get(), platform::LockKind::kShared) ||
      !platform::still_named(parent->folder.get(), parent->name, opened->get())) {
    return std::nullopt;
  }
  return opened;
}

std::optional<platform::FileDescriptor> hold_for_swap(int parent, std::string_view name) {
  std::optional<platform::FileDescriptor> opened = platform::open_folder_at(parent, name);
  if (!opened || !platform::try_lock(opened->get(), platform::LockKind::kExclusive)) {
    return std::nullopt;
  }
  return opened;
}

bool game_runs_from(const fs::path& folder) {
  std::optional<platform::ParentFolder> parent = platform::open_parent_folder(folder);
  if (!parent) return false;
  std::optional<platform::FileDescriptor> opened =
      platform::open_folder_at(parent->folder.get(), parent->name);
  // A missing folder or one that fails to open counts as running nothing. A folder that opens but
  // whose exclusive lock cannot be taken at once is some holder's, read as a running game.
  return opened && !platform::try_lock(opened->get(), platform::LockKind::kExclusive);
}

}  // namespace veldrin::installation
