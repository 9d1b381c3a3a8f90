#include "download/activation.h"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "download/temporary_names.h"
#include "filesystem/archive.h"
#include "installation/game_use.h"
#include "installation/move_marker.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace veldrin::download {

namespace fs = std::filesystem;

namespace {

// Whether the name's own metadata (a link's, not its target's) can be read.
bool name_taken(const fs::path& path) {
  std::error_code error;
  fs::file_type type = fs::symlink_status(path, error).type();
  return type != fs::file_type::not_found && type != fs::file_type::none;
}

// Writes the move marker naming names into folder; an archive that brings an entry of the
// marker's own name goes without one.
bool mark_move(int folder, const std::vector<std::string>& names) {
  if (std::find(names.begin(), names.end(), installation::kMoveMarkerFileName) != names.end()) {
    return true;
  }
  return installation::write_move_marker(folder, names);
}

}  // namespace

Status install_files(const fs::path& staging, const fs::path& folder) {
  // Both are reached without following a link put in place of either after their checks.
  std::optional<platform::FileDescriptor> from = platform::open_folder(staging);
  std::optional<platform::FileDescriptor> into = platform::open_folder(folder);
  if (!from || !into) return fail(filesystem::kGameFilesNotInstalled);
  std::optional<std::vector<std::string>> names = platform::folder_names(from->get());
  std::optional<std::vector<std::string>> present = platform::folder_names(into->get());
  if (!names || !present) return fail(filesystem::kGameFilesNotInstalled);
  // Into a folder that holds nothing yet, the marker names what the move brings, so a move cut
  // short by a crash is told apart from files the launcher did not put there.
  const bool marked = present->empty();
  if (marked && !mark_move(into->get(), *names)) return fail(filesystem::kGameFilesNotInstalled);
  for (std::size_t moved = 0; moved < names->size(); ++moved) {
    const std::string& name = (*names)[moved];
    if (!platform::rename_no_replace_at(from->get(), name, into->get(), name)) {
      // With nothing moved the folder is left as empty as it was.
      if (marked && moved == 0) {
        (void)platform::remove_file_at(into->get(), installation::kMoveMarkerFileName);
      }
      return fail(filesystem::kGameFilesNotInstalled);
    }
  }
  // The moved names reach the disk before the record that points at them is written.
  if (!platform::sync_all(into->get())) return fail(filesystem::kGameFilesNotInstalled);
  return ok();
}

Status activate_repair(const fs::path& staging, const fs::path& folder) {
  const fs::path backup = repair_backup_path(folder);
  if (name_taken(backup)) return fail(kBackupStillPresent);
  // The staged folder carries the move marker in, so a crash after the swap and before the
  // record leaves a folder that is told apart and put right.
  std::optional<platform::FileDescriptor> staged = platform::open_folder(staging);
  std::optional<std::vector<std::string>> staged_names =
      staged ? platform::folder_names(staged->get()) : std::nullopt;
  if (staged_names && !mark_move(staged->get(), *staged_names)) return fail(kRepairNotPrepared);
  // A link put in the folder's place is not the installation to repair.
  std::optional<platform::ParentFolder> parent = platform::open_parent_folder(folder);
  if (!parent || !platform::is_folder_at(parent->folder.get(), parent->name).value_or(false)) {
    return fail(kRepairNotPrepared);
  }
  // Held until the swap is done: a game that any launcher started from the folder since the
  // repair began keeps it, and no game starts from it halfway.
  std::optional<platform::FileDescriptor> in_use =
      installation::hold_for_swap(parent->folder.get(), parent->name);
  if (!in_use) return fail(kCloseGameBeforeRepair);
  if (!platform::still_named(parent->folder.get(), parent->name, in_use->get()) ||
      !platform::rename_no_replace(folder, backup)) {
    return fail(kRepairNotPrepared);
  }
  if (platform::rename_no_replace(staging, folder)) {
    if (platform::sync_all(parent->folder.get())) return ok();
    // Not known to be on disk: the previous installation goes back as after a failed swap.
    if (!platform::rename_no_replace(folder, staging)) return fail(kPreviousNotRestored);
  }
  if (!platform::rename_no_replace(backup, folder)) return fail(kPreviousNotRestored);
  return fail(kRepairNotActivated);
}

Status restore_backup(const fs::path& folder) {
  const fs::path backup = repair_backup_path(folder);
  if (!name_taken(backup)) return ok();
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  if (!platform::rename_no_replace(backup, folder)) return fail(kPreviousNotRestored);
  return ok();
}

}  // namespace veldrin::download
