/*
 * Builds the names of a run's download file, staging folder and repair backup, each placed by
 * temporary_names_folder and each carrying the launcher's process id. The download and staging
 * names add a clock reading taken anew at each call.
 */
#include "download/temporary_names.h"

#include <string>

#include "filesystem/install_folder.h"
#include "installation/run_leftovers.h"
#include "installation/run_lock.h"
#include "platform/process.h"

namespace veldrin::download {

namespace {

using installation::kDownloadFilePrefix;
using installation::kDownloadFileSuffix;
using installation::kRepairBackupPrefix;
using installation::kStagingFolderPrefix;

std::string nanos_since_epoch() { return std::to_string(installation::name_clock_nanos()); }

std::filesystem::path sibling(const std::filesystem::path& folder, const std::string& name) {
  return filesystem::temporary_names_folder(folder) / name;
}

}  // namespace

std::uint32_t launcher_process_id() { return platform::current_process_id(); }

std::filesystem::path download_file_path(const std::filesystem::path& folder) {
  return sibling(folder, std::string(kDownloadFilePrefix) + std::to_string(launcher_process_id()) +
                             "-" + nanos_since_epoch() + std::string(kDownloadFileSuffix));
}

std::filesystem::path staging_path(const std::filesystem::path& folder) {
  return sibling(folder, std::string(kStagingFolderPrefix) + std::to_string(launcher_process_id()) +
                             "-" + nanos_since_epoch());
}

std::filesystem::path repair_backup_path(const std::filesystem::path& folder) {
  // The process start reading rather than a fresh one: the task's put_in_place calls this again to
  // remove the backup, so the name must stay the same for a folder throughout the process.
  return sibling(folder, std::string(kRepairBackupPrefix) + std::to_string(launcher_process_id()) +
                             "-" + std::to_string(installation::process_start_nanos()));
}

}  // namespace veldrin::download
