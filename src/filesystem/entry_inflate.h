#pragma once
// Decoding one archive entry's bytes (stored or deflated) straight from the archive file,
// checked against what the central directory records: never a byte beyond the recorded
// size, exactly that many bytes, and the recorded CRC-32. Entries small enough are inflated
// in one call into a buffer sized by the recorded size; larger ones stream through zlib, so
// a thread's memory stays within about twice the whole-buffer limit whatever the entry.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

struct libdeflate_decompressor;

namespace veldrin::filesystem {

// Per thread: 4 MiB each for the compressed and the inflated side keep four threads well
// inside the install task's memory goal, and hold nearly every file of a release.
inline constexpr std::size_t kWholeBufferLimit = std::size_t{4} << 20;

// Where an entry's data lies in the archive and what the directory records of it.
struct EntryData {
  std::uint64_t offset = 0;  // first byte of the (compressed) data
  std::uint64_t compressed_size = 0;
  std::uint64_t recorded_size = 0;
  std::uint32_t recorded_crc = 0;
  bool deflated = false;  // else stored
};

// Takes the next bytes of the entry, in order; false stops the copy.
using EntrySink = std::function<bool(const char* bytes, std::size_t length)>;

// One thread's decoder and buffers, reused from entry to entry. Not shared between threads.
class EntryInflater {
 public:
  explicit EntryInflater(std::size_t whole_buffer_limit = kWholeBufferLimit);
  EntryInflater(const EntryInflater&) = delete;
  EntryInflater& operator=(const EntryInflater&) = delete;

  // Reads the entry's data from archive_fd (with pread; the offset is unchanged) and passes
  // its bytes to sink. False on a read error, a stream that is no valid deflate data, more or
  // fewer bytes than recorded, a CRC-32 mismatch (found after the bytes went to sink) or a
  // refusal of sink. Nothing beyond the recorded size is ever passed on, and no buffer larger
  // than the whole-buffer limit is allocated, whatever the recorded sizes claim.
  bool copy(int archive_fd, const EntryData& entry, const EntrySink& sink);

 private:
  bool copy_whole(int archive_fd, const EntryData& entry, const EntrySink& sink);
  bool copy_streamed(int archive_fd, const EntryData& entry, const EntrySink& sink);

  // Grows without zeroing: every byte handed on was first written by a read or the inflater.
  struct Buffer {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    char* reserve(std::size_t length);
  };
  struct DecompressorFree {
    void operator()(libdeflate_decompressor* decompressor) const;
  };

  std::size_t whole_buffer_limit_;
  std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor_;
  Buffer input_;
  Buffer output_;
};

}  // namespace veldrin::filesystem
