#pragma once
// What the update commands reach beyond their own code. The default is the build's
// compiled-in configuration; tests put in their own endpoint, key, trust and installer start.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/https_client.h"
#include "platform/installer_start.h"
#include "updater/installer_arguments.h"

namespace veldrin::updater {

struct UpdaterDependencies {
  std::string public_key;  // base64 of a minisign public-key file
  std::string endpoint;    // the endpoint template
  std::string current_version;
  std::string bundle_type;  // the packaging kind this build records
  InstallMode install_mode = InstallMode::kPassive;
  platform::HttpsTrust trust{platform::HttpsTrust::Kind::kSystemStore, {}};
  platform::EnvironmentReader environment;  // empty: the process environment
  std::chrono::seconds check_time_limit{15};
  std::chrono::seconds install_check_time_limit{30};
  // The update download ends when under 1 byte per second arrives for this long, or when the
  // body passes the byte limit (it is held in memory).
  std::chrono::seconds download_low_speed_time{60};
  std::uint64_t download_max_bytes = std::uint64_t{1} << 30;
  platform::InstallerStart* installer_start = nullptr;
  std::filesystem::path temp_root;  // where the installation attempt's folder is made
  // The launcher's own arguments without the program path, as the process received them.
  std::function<std::vector<std::string>()> launcher_arguments;
};

// The install mode a configuration text names; passive for a text that names no known mode.
InstallMode configured_install_mode(std::string_view text);

// The compiled-in endpoint and key, the build's version, no packaging kind, the configuration's
// install mode, the system trust store with the compiled-in extra roots, the detached
// installer start, the per-user temporary folder and the process's arguments.
UpdaterDependencies default_updater_dependencies();

}  // namespace veldrin::updater
