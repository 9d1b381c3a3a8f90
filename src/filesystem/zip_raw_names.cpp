/*
 * Reads a ZIP archive's central directory straight from a descriptor, using positioned reads only.
 * find_directory scans the file's tail for the end record and follows the ZIP64 locator when a
 * field is all ones. read_raw_directory then walks the headers one by one, recording whether each
 * raw name holds a zero byte and where each local header lies. names_with_zero_byte keeps only the
 * flags, and entry_data_offset reads a local header to find where an entry's data begins. No state
 * is kept between calls.
 */
#include "filesystem/zip_raw_names.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "platform/file.h"

namespace veldrin::filesystem {

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralHeaderSize = 46;

// The bytes {0x34, 0x12} with count 2 give 0x1234.
std::uint64_t little_endian(const unsigned char* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

bool read_exactly(int fd, std::uint64_t offset, void* out, std::size_t length) {
  return platform::read_exactly_at(fd, offset, {static_cast<std::byte*>(out), length});
}

struct Directory {
  std::uint64_t offset = 0;
  std::uint64_t entries = 0;
};

std::optional<Directory> find_directory(int fd, std::uint64_t file_size) {
  if (file_size < kEndSize) return std::nullopt;
  // The end record is kEndSize bytes plus a comment whose length fits in two bytes, so it lies
  // within the last kEndSize + 65535 bytes. A 100-byte file is read whole.
  std::uint64_t tail = std::min<std::uint64_t>(file_size, kEndSize + 65535);
  std::string buffer(tail, '\0');
  if (!read_exactly(fd, file_size - tail, buffer.data(), tail)) return std::nullopt;
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
  // Runs backwards from the last place a whole record fits, so the signature nearest the end wins.
  // For a tail of 100, at goes from 78 down to 0.
  for (std::uint64_t at = tail - kEndSize + 1; at-- > 0;) {
    if (little_endian(bytes + at, 4) != kEndSignature) continue;
    // The directory offset is the four bytes at 16, and the entry count is the two bytes at 10.
    Directory directory{little_endian(bytes + at + 16, 4), little_endian(bytes + at + 10, 2)};
    std::uint64_t end_offset = file_size - tail + at;
    // An all-ones value means the real one is in the ZIP64 end record.
    bool needs_zip64 = directory.offset == 0xFFFFFFFF || directory.entries == 0xFFFF;
    // With fewer than 20 bytes before the end record there is no room for a locator, so the 32-bit
    // values are used as read.
    if (!needs_zip64 || end_offset < 20) return directory;
    unsigned char locator[20];
    if (!read_exactly(fd, end_offset - 20, locator, sizeof locator) ||
        little_endian(locator, 4) != kZip64LocatorSignature) {
      return directory;
    }
    unsigned char end64[56];
    // Bytes 8 to 15 of the locator give the ZIP64 end record's absolute offset. A read there that
    // fails, or finds another signature, fails the whole search.
    if (!read_exactly(fd, little_endian(locator + 8, 8), end64, sizeof end64) ||
        little_endian(end64, 4) != kZip64EndSignature) {
      return std::nullopt;
    }
    // The offset and the count are both eight bytes here, at 48 and 32.
    return Directory{little_endian(end64 + 48, 8), little_endian(end64 + 32, 8)};
  }
  return std::nullopt;
}

// The 64-bit local header offset, when the 32-bit field says it moved to the ZIP64 extra
// field; that field holds, in order, only the values whose 32-bit fields are all ones.
std::uint64_t zip64_header_offset(const unsigned char* header, const std::string& extra) {
  std::uint64_t offset = little_endian(header + 42, 4);
  if (offset != 0xFFFFFFFF) return offset;
  const auto* bytes = reinterpret_cast<const unsigned char*>(extra.data());
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    // Each extra block is a two-byte id, a two-byte length and then its data.
    std::size_t id = little_endian(bytes + at, 2), length = little_endian(bytes + at + 2, 2);
    // A block that overruns the extra field stops the scan, and the all-ones value is returned.
    if (at + 4 + length > extra.size()) break;
    if (id == 0x0001) {
      std::size_t skip = 0;
      // The uncompressed and compressed sizes come first when saturated. With both at all ones,
      // skip is 16 and the offset is read at at + 20.
      if (little_endian(header + 24, 4) == 0xFFFFFFFF) skip += 8;
      if (little_endian(header + 20, 4) == 0xFFFFFFFF) skip += 8;
      if (skip + 8 <= length) return little_endian(bytes + at + 4 + skip, 8);
      break;
    }
    at += 4 + length;
  }
  return offset;
}

}  // namespace

std::optional<std::vector<RawDirectoryEntry>> read_raw_directory(int fd) {
  std::optional<std::uint64_t> file_size = platform::file_size(fd);
  if (!file_size) return std::nullopt;
  std::optional<Directory> directory = find_directory(fd, *file_size);
  // Each entry takes at least one header, so a larger count cannot be real.
  if (!directory || directory->entries > *file_size / kCentralHeaderSize + 1) return std::nullopt;
  std::vector<RawDirectoryEntry> entries;
  // The bound checked above keeps this reservation in proportion to the file: 460 bytes allow at
  // most 460 / 46 + 1 = 11 entries.
  entries.reserve(directory->entries);
  std::uint64_t offset = directory->offset;
  std::string name, extra;
  for (std::uint64_t i = 0; i < directory->entries; ++i) {
    unsigned char header[kCentralHeaderSize];
    if (!read_exactly(fd, offset, header, sizeof header) ||
        little_endian(header, 4) != kCentralSignature) {
      return std::nullopt;
    }
    std::size_t name_length = little_endian(header + 28, 2);
    std::size_t extra_length = little_endian(header + 30, 2);
    // The comment is never read, only stepped over.
    std::uint64_t comment_length = little_endian(header + 32, 2);
    name.assign(name_length, '\0');
    extra.assign(extra_length, '\0');
    if (!read_exactly(fd, offset + kCentralHeaderSize, name.data(), name_length) ||
        !read_exactly(fd, offset + kCentralHeaderSize + name_length, extra.data(), extra_length)) {
      return std::nullopt;
    }
    // The raw bytes are searched here, before any reader can turn a zero byte into a space. An
    // empty name has no bytes and is not flagged.
    entries.push_back({std::memchr(name.data(), '\0', name_length) != nullptr,
                       zip64_header_offset(header, extra)});
    // The next header follows this one's variable parts: with a name of 10, no extra field and a
    // comment of 4, it starts 60 bytes on.
    offset += kCentralHeaderSize + name_length + extra_length + comment_length;
  }
  return entries;
}

std::optional<std::vector<bool>> names_with_zero_byte(int fd) {
  std::optional<std::vector<RawDirectoryEntry>> entries = read_raw_directory(fd);
  if (!entries) return std::nullopt;
  std::vector<bool> flagged;
  flagged.reserve(entries->size());
  for (const RawDirectoryEntry& entry : *entries) flagged.push_back(entry.name_has_zero);
  return flagged;
}

std::optional<std::uint64_t> entry_data_offset(int fd, std::uint64_t local_header_offset) {
  // The local header's name and extra lengths, at 26 and 28, may differ from the central ones.
  // Local header 1000 with name 8 and extra 4 gives 1042.
  constexpr std::size_t kLocalHeaderSize = 30;
  unsigned char header[kLocalHeaderSize];
  if (!read_exactly(fd, local_header_offset, header, sizeof header)) return std::nullopt;
  return local_header_offset + kLocalHeaderSize + little_endian(header + 26, 2) +
         little_endian(header + 28, 2);
}

}  // namespace veldrin::filesystem
