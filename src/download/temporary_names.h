#pragma once
// The temporary names of a run, beside the game folder F: in F's parent, or in F itself when
// F is a volume root or a mount point, so the space check and the moves stay on one volume.
// pid is the launcher's process id; nanos the wall clock since the Unix epoch (0 before it),
// read anew for each name, never below an earlier reading. Together with the launcher's lock
// file (installation/run_lock.h) they let a later launcher tell what an ended one left
// (installation/run_leftovers.h). Any thread; nothing is created.

#include <cstdint>
#include <filesystem>

namespace veldrin::download {

// ".veldrin-download-<pid>-<nanos>.part"
std::filesystem::path download_file_path(const std::filesystem::path& folder);
// ".veldrin-install-<pid>-<nanos>"
std::filesystem::path staging_path(const std::filesystem::path& folder);
// ".veldrin-repair-backup-<pid>-<start>", start the launcher's process_start_nanos: the same
// for the same folder within one process, another for the next process of the same id.
std::filesystem::path repair_backup_path(const std::filesystem::path& folder);

// The launcher's own process id.
std::uint32_t launcher_process_id();

}  // namespace veldrin::download
