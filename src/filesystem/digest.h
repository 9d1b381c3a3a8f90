#pragma once
// SHA-256 of a downloaded file. Blocks the calling thread; reads in 64 KiB chunks, so memory
// stays constant whatever the file size.

#include <filesystem>
#include <string>

#include "common/result.h"

namespace veldrin::filesystem {

inline constexpr const char* kArchiveUnreadable = "Downloaded archive could not be read.";

// 64 lower-case hexadecimal digits. Fails with kArchiveUnreadable; the file is untouched.
Result<std::string> sha256_file(const std::filesystem::path& path);

}  // namespace veldrin::filesystem
