/*
 * Turns a verified update file into an installer launch. The first bytes choose the kind, and a
 * fresh attempt folder named after the product and version then receives either the extracted
 * archive or the file itself. The launch pairs the installer with parameter text for the chosen
 * mode. A setup program is run directly, while a package is handed to the msiexec program with the
 * package path among its parameters. Each failing step returns at once with its error.
 */
#include "updater/installer_preparation.h"

#include "updater/installer_kind.h"
#include "updater/update_archive.h"
#include "updater/update_folder.h"

namespace veldrin::updater {

namespace {

constexpr const char* kUnknownKind = "The update file is not an installer.";
constexpr const char* kNoInstaller = "The update archive holds no installer.";

// The setup program is itself what runs, so its path becomes the launch program and only the mode
// and launcher arguments become parameters.
platform::InstallerLaunch setup_launch(const std::filesystem::path& setup,
                                       const InstallerPreparation& preparation) {
  return {setup.string(), nsis_parameters(preparation.mode, preparation.launcher_arguments)};
}

// A package does not run by itself: the msiexec program from the preparation is launched, and the
// package path goes into its parameter text.
platform::InstallerLaunch package_launch(const std::filesystem::path& package,
                                         const InstallerPreparation& preparation) {
  return {preparation.msiexec,
          msi_parameters(preparation.mode, package.string(), preparation.launcher_arguments)};
}

}  // namespace

Result<platform::InstallerLaunch> prepare_installer(std::span<const std::uint8_t> file,
                                                    const InstallerPreparation& preparation) {
  std::optional<InstallerKind> kind = sniff_installer_kind(file);
  // The kind is sniffed before any folder is made, so a file of unknown kind leaves nothing on
  // disk.
  if (!kind) return fail(kUnknownKind);
  // With product "App" and version "1.2.0", the folder prefix is "App-1.2.0-updater-" and a bare
  // file is written as "App-1.2.0-installer.exe" or "App-1.2.0-installer.msi".
  const std::string stem = preparation.product_name + "-" + preparation.version;
  Result<std::filesystem::path> folder =
      create_attempt_folder(preparation.temp_root, stem + "-updater-");
  if (!folder) return fail(folder.error());

  // An archive's own bytes are never written; its entries are unpacked into the folder, and the
  // entry pick_installer chooses decides which launch is built.
  if (*kind == InstallerKind::kZipArchive) {
    if (Status extracted = extract_update_archive(file, *folder); !extracted) {
      return fail(extracted.error());
    }
    std::optional<PickedInstaller> picked = pick_installer(*folder);
    if (!picked) return fail(kNoInstaller);
    return picked->kind == ArchiveInstaller::kSetup ? setup_launch(picked->path, preparation)
                                                    : package_launch(picked->path, preparation);
  }
  // Archives returned above, so the kind here is either an executable or a package.
  bool setup = *kind == InstallerKind::kExecutable;
  std::filesystem::path installer = *folder / (stem + "-installer" + (setup ? ".exe" : ".msi"));
  if (Status written = write_new_file(installer, file); !written) return fail(written.error());
  return setup ? setup_launch(installer, preparation) : package_launch(installer, preparation);
}

}  // namespace veldrin::updater
