#include "download/activation.h"

#include <system_error>

#include "download/temporary_names.h"
#include "filesystem/archive.h"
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

}  // namespace

Status install_files(const fs::path& staging, const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator entries(staging, error);
  if (error) return fail(filesystem::kGameFilesNotInstalled);
  for (fs::directory_iterator end; entries != end; entries.increment(error)) {
    if (error) return fail(filesystem::kGameFilesNotInstalled);
    const fs::path& from = entries->path();
    if (!platform::rename_no_replace(from, folder / from.filename())) {
      return fail(filesystem::kGameFilesNotInstalled);
    }
  }
  if (error) return fail(filesystem::kGameFilesNotInstalled);
  return ok();
}

Status activate_repair(const fs::path& staging, const fs::path& folder) {
  const fs::path backup = repair_backup_path(folder);
  if (name_taken(backup)) return fail(kBackupStillPresent);
  if (!platform::rename_no_replace(folder, backup)) return fail(kRepairNotPrepared);
  if (platform::rename_no_replace(staging, folder)) return ok();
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
