/*
 * Finds an installer file's kind from its first bytes by comparing them with fixed prefixes, so
 * the span need only hold the start of the file. The prefixes are tried in order: the three
 * four-byte archive starts, the eight-byte spanned archive start, the executable start and then
 * the package start. The first match wins, and a file that matches none gives nothing.
 */
#include "updater/installer_kind.h"

#include <algorithm>
#include <array>

namespace veldrin::updater {

namespace {

template <std::size_t N>
bool starts_with(std::span<const std::uint8_t> file, const std::array<std::uint8_t, N>& prefix) {
  // A span shorter than the prefix never matches, so an empty or truncated buffer gives false
  // without being read past its end.
  return file.size() >= N && std::equal(prefix.begin(), prefix.end(), file.begin());
}

}  // namespace

std::optional<InstallerKind> sniff_installer_kind(std::span<const std::uint8_t> file) {
  static constexpr std::array<std::array<std::uint8_t, 4>, 3> kZipStarts{
      {{0x50, 0x4b, 0x03, 0x04}, {0x50, 0x4b, 0x05, 0x06}, {0x50, 0x4b, 0x07, 0x08}}};
  static constexpr std::array<std::uint8_t, 8> kSpannedZip{0x50, 0x4b, 0x30, 0x30,
                                                           0x50, 0x4b, 0x03, 0x04};
  static constexpr std::array<std::uint8_t, 2> kExecutable{0x4d, 0x5a};
  static constexpr std::array<std::uint8_t, 8> kPackage{0xd0, 0xcf, 0x11, 0xe0,
                                                        0xa1, 0xb1, 0x1a, 0xe1};
  for (const auto& start : kZipStarts) {
    if (starts_with(file, start)) return InstallerKind::kZipArchive;
  }
  if (starts_with(file, kSpannedZip)) return InstallerKind::kZipArchive;
  if (starts_with(file, kExecutable)) return InstallerKind::kExecutable;
  if (starts_with(file, kPackage)) return InstallerKind::kPackage;
  return std::nullopt;
}

}  // namespace veldrin::updater
