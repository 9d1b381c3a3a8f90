#pragma once
// What a launcher that ended in the middle of a run leaves beside the game folder F, and
// putting it right. Each temporary name carries the id of the process that made it
// (download/temporary_names.h); a name is touched only once no process of that id runs, so
// the work of a running launcher (this one included) is never disturbed. Names are looked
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
};

// A name as download_file_path, staging_path or repair_backup_path make it, read back: the
// pid in decimal without leading zeros within 32 bits, the nanos in decimal. Nothing for any
// other name.
std::optional<TemporaryName> read_temporary_name(std::string_view name);

// For the recorded folder F: when nothing has F's name, the repair backup of an ended
// launcher beside it that holds the ownership marker (or a move marker) is what a repair
// killed between its two renames left; when F holds only that launcher's interrupted move,
// the repair was killed after its swap, before the record. Either way the backup is renamed
// back to F (the swapped-in folder renamed to a staging name of that launcher first, to be
// removed with its other names), so the previous installation is as it was.
void restore_abandoned_backup(const std::filesystem::path& folder);

// Removes beside F the download files and staging folders of ended launchers, and their
// repair backups once F holds the ownership marker (a backup is then a copy that a finished
// repair superseded). A backup is never moved to F's name here: the backup's name does not
// say which folder it was, so only the recorded folder is restored (above).
void remove_abandoned_names(const std::filesystem::path& folder);

}  // namespace veldrin::installation
