#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/linux/no_replace_rename.h"

namespace veldrin::platform {

namespace {

// The path with its last component removed; empty once nothing is left to remove.
std::filesystem::path lexical_parent(const std::filesystem::path& path) {
  std::filesystem::path normal = path.lexically_normal();
  if (!normal.empty() && !normal.has_filename()) normal = normal.parent_path();  // "a/b/"
  if (normal == normal.root_path()) return {};
  return normal.parent_path();
}

}  // namespace

std::optional<std::uint64_t> volume_free_bytes(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path probe = std::filesystem::absolute(path, error);
  if (error || probe.empty()) return std::nullopt;
  for (;;) {
    struct statvfs info {};
    if (statvfs(probe.c_str(), &info) == 0) {
      std::uint64_t blocks = info.f_bavail;
      std::uint64_t size = info.f_frsize;
      if (size != 0 && blocks > std::numeric_limits<std::uint64_t>::max() / size) {
        return std::numeric_limits<std::uint64_t>::max();
      }
      return blocks * size;
    }
    // Only a missing component lets the query move up to the nearest existing ancestor.
    if (errno != ENOENT && errno != ENOTDIR) return std::nullopt;
    std::filesystem::path parent = lexical_parent(probe);
    if (parent.empty() || parent == probe) return std::nullopt;
    probe = parent;
  }
}

bool rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  return rename_without_replacing(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str());
}

std::optional<std::filesystem::path> canonical_path(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::canonical(path, error);
  if (error) return std::nullopt;
  return resolved;
}

bool path_is_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

std::optional<bool> is_mount_point(const std::filesystem::path& folder) {
  struct statx own {};
  // A link is examined itself: a mount root's names never lie behind one.
  if (statx(AT_FDCWD, folder.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &own) != 0) {
    return std::nullopt;
  }
  // A bind mount shares its device with the parent, yet renames across it fail.
  if ((own.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
      (own.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0) {
    return true;
  }
  std::filesystem::path parent = lexical_parent(folder);
  if (parent.empty()) return true;
  struct statx above {};
  if (statx(AT_FDCWD, parent.c_str(), 0, STATX_BASIC_STATS, &above) != 0) return std::nullopt;
  return own.stx_dev_major != above.stx_dev_major || own.stx_dev_minor != above.stx_dev_minor;
}

unsigned current_umask() {
  // Reading the mask through umask(2) would briefly change it for every thread.
  std::optional<FileDescriptor> status = open_for_reading("/proc/self/status");
  std::optional<std::string> text = status ? read_all(status->get()) : std::nullopt;
  if (!text) return 022;
  std::size_t at = text->find("\nUmask:");
  if (at == std::string::npos) return 022;
  return static_cast<unsigned>(std::strtoul(text->c_str() + at + 7, nullptr, 8)) & 0777;
}

}  // namespace veldrin::platform
