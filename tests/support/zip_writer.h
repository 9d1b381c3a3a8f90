#pragma once
// Builds ZIP archives byte by byte for tests, including ones no archiver would write: any
// raw name (a zero byte included), a recorded size or CRC that lies, any method number and
// any general-purpose flag.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veldrin::testing {

struct ZipEntry {
  std::string name;                            // raw name bytes
  std::string data;                            // the entry's content before compression
  bool deflate = false;                        // compress with raw deflate and record method 8
  std::optional<std::uint16_t> method;         // the recorded method, when it should differ
  std::optional<std::uint64_t> recorded_size;  // the recorded uncompressed size
  std::optional<std::uint32_t> crc;            // the recorded CRC-32
  std::uint16_t flags = 0;                     // bit 0: encrypted, bit 11: UTF-8 name
  bool zip64 = false;  // sizes in a ZIP64 extra field (forced when a size needs it)
};

// The archive's bytes: local entries in order, then the central directory.
std::string build_zip(const std::vector<ZipEntry>& entries);

// Writes build_zip(entries) to path.
void write_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries);

// Raw deflate of data (for entries that need compressed bytes of their own).
std::string deflate_bytes(const std::string& data);

}  // namespace veldrin::testing
