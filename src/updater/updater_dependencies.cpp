#include "updater/updater_dependencies.h"

#include <system_error>

#include "config/build_constants.h"
#include "config/update_configuration.h"
#include "platform/process_arguments.h"
#include "updater/update_settings.h"
#include "updater/update_url.h"

namespace veldrin::updater {

namespace {

// Without the first one, the program path.
std::vector<std::string> own_arguments() {
  const std::vector<std::string>& arguments = platform::process_arguments();
  if (arguments.empty()) return {};
  return {arguments.begin() + 1, arguments.end()};
}

std::filesystem::path temporary_folder() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  return error ? std::filesystem::path("/tmp") : folder;
}

}  // namespace

InstallMode configured_install_mode(std::string_view text) {
  return parse_install_mode(text).value_or(InstallMode::kPassive);
}

UpdaterDependencies default_updater_dependencies() {
  UpdaterDependencies dependencies;
  dependencies.public_key = compiled_in_public_key();
  dependencies.endpoint = compiled_in_endpoint();
  dependencies.current_version = config::kLauncherVersion;
  dependencies.bundle_type = kUnknownBundleType;
  dependencies.trust.pem = compiled_in_extra_roots();
  dependencies.install_mode = configured_install_mode(config::kUpdateInstallMode);
  dependencies.installer_start = &platform::system_installer_start();
  dependencies.temp_root = temporary_folder();
  dependencies.launcher_arguments = own_arguments;
  return dependencies;
}

}  // namespace veldrin::updater
