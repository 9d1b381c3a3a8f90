#pragma once
// From a verified update file to the installer launch: the kind, the attempt's folder, the
// installer file (or the extracted archive) and the parameter text.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/installer_start.h"
#include "updater/installer_arguments.h"

namespace veldrin::updater {

struct InstallerPreparation {
  std::filesystem::path temp_root;
  std::string product_name;  // the folder and file names begin with it
  std::string version;       // the offered version
  InstallMode mode = InstallMode::kPassive;
  std::vector<std::string> launcher_arguments;  // already valid UTF-8
  std::string msiexec;                          // the program that installs a package
};

// Fails (sentence never shown) for an unknown kind, an archive without an "exe" or "msi"
// entry, or a folder or file that cannot be made. The folder stays behind in every case.
Result<platform::InstallerLaunch> prepare_installer(std::span<const std::uint8_t> file,
                                                    const InstallerPreparation& preparation);

}  // namespace veldrin::updater
