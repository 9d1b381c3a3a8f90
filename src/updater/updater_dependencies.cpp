#include "updater/updater_dependencies.h"

#include <system_error>

#include "config/app_configuration.h"
#include "config/build_constants.h"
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

InstallMode configured_install_mode(const Json& updater_settings) {
  auto windows = updater_settings.find("windows");
  if (windows == updater_settings.end() || !windows->is_object()) return InstallMode::kPassive;
  auto mode = windows->find("installMode");
  if (mode == windows->end() || !mode->is_string()) return InstallMode::kPassive;
  return parse_install_mode(mode->get_ref<const std::string&>()).value_or(InstallMode::kPassive);
}

UpdaterDependencies default_updater_dependencies() {
  UpdaterDependencies dependencies;
  dependencies.public_key = compiled_in_public_key();
  dependencies.endpoint = compiled_in_endpoint();
  dependencies.current_version = config::kLauncherVersion;
  dependencies.bundle_type = kUnknownBundleType;
  dependencies.trust.pem = compiled_in_extra_roots();
  dependencies.install_mode = configured_install_mode(
      config::update_plugin_settings(config::kUpdateHost, config::kUpdatePublicKey)["updater"]);
  dependencies.installer_start = &platform::detached_installer_start();
  dependencies.temp_root = temporary_folder();
  dependencies.launcher_arguments = own_arguments;
  return dependencies;
}

}  // namespace veldrin::updater
