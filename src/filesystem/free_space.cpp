/*
 * Asks the platform for a volume's free bytes, returned either as a Result failing with
 * kFreeSpaceUnreadable or as a bare optional.
 */
#include "filesystem/free_space.h"

#include "platform/file_system.h"

namespace veldrin::filesystem {

Result<std::uint64_t> free_disk_space(const std::filesystem::path& path) {
  std::optional<std::uint64_t> free = platform::volume_free_bytes(path);
  if (!free) return fail(kFreeSpaceUnreadable);
  return *free;
}

std::optional<std::uint64_t> available_space(const std::filesystem::path& path) {
  return platform::volume_free_bytes(path);
}

}  // namespace veldrin::filesystem
