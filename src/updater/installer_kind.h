#pragma once
// What an update file is, told from its first bytes.

#include <cstdint>
#include <optional>
#include <span>

namespace veldrin::updater {

enum class InstallerKind {
  kZipArchive,  // holds the setup program or package
  kExecutable,  // an NSIS setup program
  kPackage,     // a Windows Installer package
};

// ZIP ("PK" 03 04, 05 06, 07 08, or the spanned "PK00PK" 03 04), then "MZ", then the
// compound-file signature of a package. Nothing for anything else or fewer than 2 bytes.
std::optional<InstallerKind> sniff_installer_kind(std::span<const std::uint8_t> file);

}  // namespace veldrin::updater
