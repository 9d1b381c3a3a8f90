/*
 * Lays out a ZIP archive in memory in two passes. First, each entry's local header, name, optional
 * ZIP64 extra and payload are appended, and a Written record keeps what was recorded for it. Then
 * one central directory header per entry is written from those records, followed by the end
 * record. Method, CRC and size come from the entry's overrides when they are set, so an archive
 * can lie about them.
 */
#include "zip_writer.h"

#include <zlib.h>

#include <fstream>
#include <limits>
#include <stdexcept>

namespace veldrin::testing {

namespace {

// Writes the low 16 bits little-endian and drops the rest; put32 and put64 build wider fields from
// two halves, low half first.
void put16(std::string& out, std::uint64_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
void put32(std::string& out, std::uint64_t value) {
  put16(out, value & 0xFFFF);
  put16(out, (value >> 16) & 0xFFFF);
}
void put64(std::string& out, std::uint64_t value) {
  put32(out, value & 0xFFFFFFFF);
  put32(out, value >> 32);
}

constexpr std::uint64_t kMax32 = 0xFFFFFFFF;

// Kept for each entry so that its central header repeats the local header's values and can point
// back at the local header's offset.
struct Written {
  std::uint16_t method;
  std::uint32_t crc;
  std::uint64_t compressed;
  std::uint64_t size;
  bool zip64;
  std::uint64_t offset;
};

// Fields common to the local and the central header, from "version needed" to the lengths.
void put_common(std::string& out, const ZipEntry& entry, const Written& w,
                std::size_t extra_length) {
  put16(out, w.zip64 ? 45 : 20);  // version needed
  put16(out, entry.flags);
  put16(out, w.method);
  put16(out, 0);       // time
  put16(out, 0x0021);  // date: 1980-01-01
  put32(out, w.crc);
  // For ZIP64 both 32-bit size fields hold 0xFFFFFFFF and the real sizes go in the extra field,
  // which is also why version needed becomes 45.
  put32(out, w.zip64 ? kMax32 : w.compressed);
  put32(out, w.zip64 ? kMax32 : w.size);
  put16(out, entry.name.size());
  put16(out, extra_length);
}

// The local ZIP64 extra is header ID 1 with a 16-byte body, uncompressed size before compressed
// size; it is empty for entries that are not ZIP64.
std::string zip64_extra(const Written& w) {
  std::string extra;
  if (!w.zip64) return extra;
  put16(extra, 0x0001);
  put16(extra, 16);
  put64(extra, w.size);
  put64(extra, w.compressed);
  return extra;
}

}  // namespace

std::string deflate_bytes(const std::string& data) {
  z_stream stream{};
  // Window bits of -15 make zlib write raw deflate, with no zlib header or trailer around the
  // compressed data.
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  // Sized from deflateBound plus some slack so that a single Z_FINISH call completes the stream;
  // any result other than Z_STREAM_END throws.
  std::string out(deflateBound(&stream, data.size()) + 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string build_zip(const std::vector<ZipEntry>& entries) {
  std::string out;
  std::vector<Written> written;
  for (const auto& entry : entries) {
    std::string payload = entry.deflate ? deflate_bytes(entry.data) : entry.data;
    Written w{};
    w.method = entry.method.value_or(entry.deflate ? 8 : 0);
    w.crc = entry.crc.value_or(static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), entry.data.size())));
    w.compressed = payload.size();
    w.size = entry.recorded_size.value_or(entry.data.size());
    // A recorded_size of 2^32 or more forces ZIP64 even for tiny data: 5000000000 puts 0xFFFFFFFF
    // in the header and 5000000000 in the extra.
    w.zip64 = entry.zip64 || w.size >= kMax32 || w.compressed >= kMax32;
    w.offset = out.size();
    std::string extra = zip64_extra(w);
    put32(out, 0x04034b50);
    put_common(out, entry, w, extra.size());
    out += entry.name;
    out += extra;
    out += payload;
    written.push_back(w);
  }
  // Example: one stored entry "a" holding "hi" takes 30 + 1 + 2 bytes, so the directory starts at
  // 33, and its 46-byte header plus the name gives a directory_size of 47.
  std::uint64_t directory_offset = out.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& entry = entries[i];
    const Written& w = written[i];
    std::string extra = zip64_extra(w);
    // Rebuilt at 24 bytes because the offset field below also holds 0xFFFFFFFF for ZIP64 entries,
    // so the real offset has to travel in the extra.
    if (w.zip64) {  // the central extra also carries the local header's offset
      extra.clear();
      put16(extra, 0x0001);
      put16(extra, 24);
      put64(extra, w.size);
      put64(extra, w.compressed);
      put64(extra, w.offset);
    }
    put32(out, 0x02014b50);
    put16(out, 20);  // version made by
    put_common(out, entry, w, extra.size());
    put16(out, 0);  // comment length
    put16(out, 0);  // disk
    put16(out, 0);  // internal attributes
    put32(out, 0);  // external attributes
    put32(out, w.zip64 ? kMax32 : w.offset);
    out += entry.name;
    out += extra;
  }
  std::uint64_t directory_size = out.size() - directory_offset;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, entries.size());
  put16(out, entries.size());
  put32(out, directory_size);
  put32(out, directory_offset);
  put16(out, 0);
  return out;
}

void write_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
  // The file is truncated before the archive is built, so an exception from build_zip leaves it
  // empty; a failed open makes the write fail and the stream check throw.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  std::string bytes = build_zip(entries);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("write_zip");
}

}  // namespace veldrin::testing
