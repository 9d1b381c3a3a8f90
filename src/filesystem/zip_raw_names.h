#pragma once
// The archive's central directory read directly, for what the ZIP reader hides: it turns a
// zero byte in an entry name into a space, so a name the safe-name rule refuses would pass.

// It also gives where each entry's data starts, so that several threads can read entries
// at once without sharing the reader.

#include <cstdint>
#include <optional>
#include <vector>

namespace veldrin::filesystem {

struct RawDirectoryEntry {
  bool name_has_zero = false;
  std::uint64_t local_header_offset = 0;  // from the ZIP64 extra field where it holds it
};

// Each central-directory entry in order. Nothing when the directory cannot be found or read.
// Reads at offsets, so the descriptor's offset is unchanged (as for the calls below).
std::optional<std::vector<RawDirectoryEntry>> read_raw_directory(int fd);

// For each central-directory entry in order, whether its raw name holds a zero byte.
std::optional<std::vector<bool>> names_with_zero_byte(int fd);

// The first byte of an entry's data: past the local header's fixed part, its name and its
// extra field, as the ZIP reader finds it. Nothing when the local header cannot be read.
std::optional<std::uint64_t> entry_data_offset(int fd, std::uint64_t local_header_offset);

}  // namespace veldrin::filesystem
