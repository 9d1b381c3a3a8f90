#include "filesystem/install_folder.h"

#include <system_error>

#include "filesystem/archive.h"
#include "filesystem/paths.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace veldrin::filesystem {

namespace fs = std::filesystem;

Result<fs::path> validate_install_location(std::string_view text) {
  // The system would read the path only up to the NUL byte: another folder than the one named.
  if (text.find('\0') != std::string_view::npos) return fail(kInvalidInstallFolder);
  fs::path folder(text);
  std::optional<fs::path> parent = path_parent(folder);
  if (!folder.is_absolute() || !parent) return fail(kInvalidInstallFolder);
  std::error_code error;
  if (!fs::is_directory(fs::status(*parent, error)) || error) {
    return fail(kInstallParentUnavailable);
  }
  // A link is refused too: the run reaches the folder without following one, so a link put
  // in its place later cannot lead the game files elsewhere.
  fs::file_status own = fs::symlink_status(folder, error);
  if (!error && !fs::is_directory(own)) return fail(kInstallLocationNotFolder);
  return folder;
}

Status prepare_install_folder(const fs::path& folder) {
  std::error_code error;
  (void)fs::status(folder, error);
  if (error) {
    std::error_code create_error;
    fs::create_directories(folder, create_error);
    if (create_error) return fail(kInstallFolderNotCreated);
    return ok();
  }
  fs::directory_iterator entries(folder, error);
  if (error) return fail(kInstallFolderUnreadable);
  if (entries != fs::directory_iterator()) return fail(kInstallFolderNotEmpty);
  return ok();
}

Status create_staging_folder(const fs::path& staging) {
  std::error_code error;
  if (std::optional<fs::path> parent = path_parent(staging)) {
    fs::create_directories(*parent, error);
    if (error) return fail(kGameFilesNotInstalled);
  }
  std::optional<platform::ParentFolder> parent = platform::open_parent_folder(staging);
  // Exclusive: a folder of that name that exists already belongs to someone else.
  if (!parent || platform::make_folder_at(parent->folder.get(), parent->name, 0777) !=
                     platform::FolderCreation::kCreated) {
    return fail(kGameFilesNotInstalled);
  }
  return ok();
}

Status make_executable(const fs::path& file) {
  std::optional<platform::ParentFolder> parent = platform::open_parent_folder(file);
  std::optional<platform::FileDescriptor> descriptor =
      parent ? platform::open_file_at(parent->folder.get(), parent->name) : std::nullopt;
  if (!descriptor) return fail(kGameFilesNotInstalled);
  unsigned mode = 0755 & ~platform::current_umask();
  if (!platform::set_file_mode(descriptor->get(), mode)) return fail(kGameFilesNotInstalled);
  return ok();
}

}  // namespace veldrin::filesystem
