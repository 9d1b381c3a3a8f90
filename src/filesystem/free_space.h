#pragma once
// Free bytes of the volume that holds a path (a missing path is measured on its nearest
// existing ancestor). Any thread.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "common/result.h"

namespace veldrin::filesystem {

// Callers map this sentence to their own; it is never shown.
inline constexpr const char* kFreeSpaceUnreadable = "Free disk space could not be read.";

Result<std::uint64_t> free_disk_space(const std::filesystem::path& path);

// free_disk_space without its error.
std::optional<std::uint64_t> available_space(const std::filesystem::path& path);

}  // namespace veldrin::filesystem
