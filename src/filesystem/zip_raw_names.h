#pragma once
// The archive's central directory read directly, for what the ZIP reader hides: it turns a
// zero byte in an entry name into a space, so a name the safe-name rule refuses would pass.

#include <optional>
#include <vector>

namespace veldrin::filesystem {

// For each central-directory entry in order, whether its raw name holds a zero byte.
// Nothing when the directory cannot be found or read. Reads at offsets, so the descriptor's
// offset is unchanged.
std::optional<std::vector<bool>> names_with_zero_byte(int fd);

}  // namespace veldrin::filesystem
