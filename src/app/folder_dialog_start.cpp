/*
 * Finds the folder that holds the recorded game installation, reading the installation record from
 * the launcher's data folder on each call. A missing data folder, record or parent folder gives
 * nothing.
 */
#include "app/folder_dialog_start.h"

#include <system_error>

#include "installation/installation_record.h"
#include "platform/app_data_folder.h"

namespace veldrin::app {

std::optional<std::filesystem::path> folder_dialog_start() {
  Result<std::filesystem::path> data_folder = platform::launcher_data_folder();
  if (!data_folder) return std::nullopt;
  return folder_dialog_start(*data_folder);
}

std::optional<std::filesystem::path> folder_dialog_start(const std::filesystem::path& data_folder) {
  Result<installation::GameInstallMetadata> record =
      installation::load_installation_record(data_folder);
  if (!record) return std::nullopt;
  // A trailing separator would make the folder its own parent.
  std::filesystem::path folder = std::filesystem::path(record->install_path).lexically_normal();
  // "C:/Games/Veldrin/" has no filename, so it first becomes "C:/Games/Veldrin", and its parent is
  // then "C:/Games".
  if (!folder.has_filename()) folder = folder.parent_path();
  std::filesystem::path parent = folder.parent_path();
  std::error_code error;
  // An error from is_directory counts as not a directory, so an unreadable parent also gives
  // nothing.
  if (parent.empty() || !std::filesystem::is_directory(parent, error)) return std::nullopt;
  return parent;
}

}  // namespace veldrin::app
