/*
 * Copies one entry's data out of the archive along one of two paths. copy_whole reads the
 * compressed bytes in one positioned read and inflates them with libdeflate into a buffer exactly
 * the recorded size. copy_streamed moves 256 KiB chunks through zlib's raw inflate, counting and
 * checksumming each piece before the sink gets it. Both reuse the same two Buffers, which only
 * grow.
 */
#include "filesystem/entry_inflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <span>

#include "platform/file.h"

namespace veldrin::filesystem {

namespace {

// The streamed path's step: large enough that the system calls cost nothing beside the
// inflater, small enough that four threads of it are a rounding error in memory.
constexpr std::size_t kStreamChunk = std::size_t{256} << 10;

bool read_at(int fd, std::uint64_t offset, char* out, std::size_t length) {
  return platform::read_exactly_at(fd, offset, {reinterpret_cast<std::byte*>(out), length});
}

struct InflateEnd {
  void operator()(z_stream* stream) const { inflateEnd(stream); }
};

}  // namespace

char* EntryInflater::Buffer::reserve(std::size_t length) {
  // A zero-byte entry still gets a one-byte buffer, so the pointer handed to reads and the
  // inflater is never null.
  length = std::max<std::size_t>(length, 1);
  if (length > capacity) {
    bytes.reset();  // the old buffer goes before the new one comes, to keep the peak low
    bytes.reset(new char[length]);
    capacity = length;
  }
  return bytes.get();
}

void EntryInflater::DecompressorFree::operator()(libdeflate_decompressor* decompressor) const {
  libdeflate_free_decompressor(decompressor);
}

EntryInflater::EntryInflater(std::size_t whole_buffer_limit)
    : whole_buffer_limit_(whole_buffer_limit), decompressor_(libdeflate_alloc_decompressor()) {}

bool EntryInflater::copy(int archive_fd, const EntryData& entry, const EntrySink& sink) {
  // Both sizes must fit: with a 4 MiB limit, an entry recorded as 3 MiB but compressed to 5 MiB
  // streams, because its input would not fit.
  if (entry.recorded_size <= whole_buffer_limit_ && entry.compressed_size <= whole_buffer_limit_) {
    return copy_whole(archive_fd, entry, sink);
  }
  return copy_streamed(archive_fd, entry, sink);
}

bool EntryInflater::copy_whole(int archive_fd, const EntryData& entry, const EntrySink& sink) {
  const auto compressed_size = static_cast<std::size_t>(entry.compressed_size);
  const auto recorded_size = static_cast<std::size_t>(entry.recorded_size);
  char* compressed = input_.reserve(compressed_size);
  if (!read_at(archive_fd, entry.offset, compressed, compressed_size)) return false;
  const char* content = compressed;
  if (entry.deflated) {
    if (!decompressor_) return false;
    char* inflated = output_.reserve(recorded_size);
    // With no room beyond the recorded size, a stream that would give more or fewer bytes
    // fails here instead of being trusted.
    if (libdeflate_deflate_decompress(decompressor_.get(), compressed, compressed_size, inflated,
                                      recorded_size, nullptr) != LIBDEFLATE_SUCCESS) {
      return false;
    }
    content = inflated;
  } else if (compressed_size != recorded_size) {
    return false;
  }
  if (!sink(content, recorded_size)) return false;
  // The CRC covers exactly the recorded bytes and is checked after the sink has them.
  return libdeflate_crc32(0, content, recorded_size) == entry.recorded_crc;
}

bool EntryInflater::copy_streamed(int archive_fd, const EntryData& entry, const EntrySink& sink) {
  char* input = input_.reserve(kStreamChunk);
  char* output = output_.reserve(kStreamChunk);
  std::uint64_t read_offset = entry.offset;
  std::uint64_t unread = entry.compressed_size;
  std::uint64_t written = 0;
  std::uint32_t crc = 0;
  auto pass_on = [&](const char* bytes, std::size_t length) {
    // written never exceeds recorded_size, so the subtraction cannot wrap; a piece that would pass
    // the recorded size is refused before it is counted or handed on.
    if (length > entry.recorded_size - written) return false;
    crc = libdeflate_crc32(crc, bytes, length);
    written += length;
    return sink(bytes, length);
  };
  auto read_next = [&](std::size_t& length) {
    // Takes at most one chunk: with 600 KiB unread, the reads are 256, 256, then 88 KiB.
    length = static_cast<std::size_t>(std::min<std::uint64_t>(unread, kStreamChunk));
    if (!read_at(archive_fd, read_offset, input, length)) return false;
    read_offset += length;
    unread -= length;
    return true;
  };

  if (!entry.deflated) {
    while (unread > 0) {
      std::size_t length = 0;
      if (!read_next(length) || !pass_on(input, length)) return false;
    }
  } else {
    z_stream stream{};
    // Negative window bits select raw deflate with no zlib header or trailer, the form ZIP entries
    // use.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    std::unique_ptr<z_stream, InflateEnd> owned(&stream);
    for (;;) {
      // Refills only once zlib has consumed the previous chunk, so input still unread is never
      // overwritten.
      if (stream.avail_in == 0 && unread > 0) {
        std::size_t length = 0;
        if (!read_next(length)) return false;
        stream.next_in = reinterpret_cast<Bytef*>(input);
        stream.avail_in = static_cast<uInt>(length);
      }
      stream.next_out = reinterpret_cast<Bytef*>(output);
      stream.avail_out = static_cast<uInt>(kStreamChunk);
      // Z_BUF_ERROR here means the data ended before the stream did.
      int status = inflate(&stream, Z_NO_FLUSH);
      if (status != Z_OK && status != Z_STREAM_END) return false;
      if (!pass_on(output, kStreamChunk - stream.avail_out)) return false;
      if (status == Z_STREAM_END) break;
    }
  }
  // Data that ends early, stored or deflated, gives fewer bytes than recorded and is caught here
  // rather than by pass_on.
  return written == entry.recorded_size && crc == entry.recorded_crc;
}

}  // namespace veldrin::filesystem
