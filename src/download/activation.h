#pragma once
// Putting a run's staged game files in place. Renames never replace an existing name.
// Called by the download task on its worker thread; blocking file work.

#include <filesystem>

#include "common/result.h"

namespace veldrin::download {

inline constexpr const char* kBackupStillPresent =
    "A previous repair backup is still present. Restart the launcher or reinstall Veldrin into "
    "a new folder.";
inline constexpr const char* kRepairNotPrepared =
    "The existing installation could not be prepared for repair.";
inline constexpr const char* kRepairNotActivated =
    "The repaired installation could not be activated; the previous installation was restored.";
inline constexpr const char* kCloseGameBeforeRepair = "Close Veldrin before starting a repair.";
inline constexpr const char* kPreviousNotRestored =
    "The previous installation could not be restored.";

// Moves each top-level entry of staging into folder, in listing order, and flushes folder so
// the moves reach the disk. Into an empty folder it first writes the move marker naming those
// entries (installation/move_marker.h), which stays until the caller removes it (or, when the
// first move fails, goes at once). A link in place of
// either folder is never followed. The first failure gives "Game files could not be installed.";
// entries moved before it stay in folder, the rest in staging. staging itself is left (empty after
// a full walk).
Status install_files(const std::filesystem::path& staging, const std::filesystem::path& folder);

// Swaps staging in as folder, flushes their parent so the swap reaches the disk, and keeps the
// old folder as the repair backup. Before the swap it writes the move marker naming
// staging's entries into staging, which stays until the caller removes it, and locks the
// folder for the swap (installation/game_use.h). Fails with kBackupStillPresent (nothing
// moved), kCloseGameBeforeRepair (a game runs from the folder; nothing moved),
// kRepairNotPrepared (folder untouched; also when a link is in its place or the marker
// cannot be written), or, when the
// staged folder cannot take folder's place (or the flush fails) and the old one is moved back,
// kRepairNotActivated, or kPreviousNotRestored when that move back fails too (the backup then
// stays under its own name). staging stays on every failure.
Status activate_repair(const std::filesystem::path& staging, const std::filesystem::path& folder);

// Puts the repair backup back as folder: succeeds without change when there is no backup;
// otherwise removes folder (as far as it goes) and renames the backup, or fails with
// kPreviousNotRestored (the backup stays).
Status restore_backup(const std::filesystem::path& folder);

}  // namespace veldrin::download
