#pragma once
// What a launcher that ended in the middle of a run leaves beside the game folder F, and
// putting it right. Each temporary name carries the id of the process that made it and when
// (download/temporary_names.h); a name is touched only once no launcher that was at work then
// holds its lock file (installation/run_lock.h), so the work of a running launcher (this one
// included) is never disturbed, and a reused process id keeps nothing. Names are looked
// for only directly in the folder that holds F's temporary names (canonical), a link is
// never followed or removed, and nothing fails: what cannot be put right stays as it is.
// Any thread; blocking file work.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace veldrin::installation {

inline constexpr std::string_view kDownloadFilePrefix = ".veldrin-download-";
inline constexpr std::string_view kDownloadFileSuffix = ".part";
inline constexpr std::string_view kStagingFolderPrefix = ".veldrin-install-";
inline constexpr std::string_view kRepairBackupPrefix = ".veldrin-repair-backup-";

enum class TemporaryKind { kDownloadFile, kStagingFolder, kRepairBackup };

struct TemporaryName {
  TemporaryKind kind;
  std::uint32_t pid;
  std::uint64_t nanos;  // when it was made; 0 for a backup named by the pid alone
};

// A name as download_file_path, staging_path or repair_backup_path make it, read back: the
// pid in decimal without leading zeros within 32 bits, the nanos in decimal within 64 bits (a
// backup may also carry the pid alone, as earlier builds named it). Nothing for any other
// name.
std::optional<TemporaryName> read_temporary_name(std::string_view name);

// For the recorded folder F: when nothing has F's name, the repair backup of an ended
// launcher beside it that holds the ownership marker (or a move marker) is what a repair
// killed between its two renames left; when F holds only that launcher's interrupted move,
// the repair was killed after its swap, before the record. Either way the backup is renamed
// back to F (the swapped-in folder renamed to a staging name of that launcher first, to be
// removed with its other names), so the previous installation is as it was.
void restore_abandoned_backup(const std::filesystem::path& folder);

// Removes beside F the download files and staging folders of ended launchers, their repair
// backups once F holds the ownership marker (a backup is then a copy that a finished repair
// superseded), and their lock files. A backup is never moved to F's name here: the backup's name
// does not say which folder it was, so only the recorded folder is restored (above).
void remove_abandoned_names(const std::filesystem::path& folder);

// Whether the existing folder F holds nothing but what ended launchers left, which the next
// run removes (remove_abandoned_names, clear_interrupted_move): an interrupted move, or, when
// F holds its own temporary names (a mount point, a volume root), only ended launchers'
// names and lock files. Quick: names are read, nothing below them.
bool holds_only_abandoned_names(const std::filesystem::path& folder);

}  // namespace veldrin::installation
