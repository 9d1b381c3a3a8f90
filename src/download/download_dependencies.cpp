/*
 * Builds a run's default dependencies: trust in the built-in root authorities, the launcher's data
 * folder, and the filesystem free-space query.
 */
#include "download/download_dependencies.h"

#include "filesystem/free_space.h"
#include "platform/app_data_folder.h"

namespace veldrin::download {

Result<DownloadDependencies> default_download_dependencies() {
  Result<std::filesystem::path> data_folder = platform::launcher_data_folder();
  // The data folder's failure sentence is passed on unchanged.
  if (!data_folder) return fail(data_folder.error());
  DownloadDependencies dependencies;
  dependencies.trust = {platform::HttpsTrust::Kind::kBuiltInRoots, {}};
  dependencies.data_folder = *data_folder;
  dependencies.free_space = filesystem::available_space;
  return dependencies;
}

}  // namespace veldrin::download
