#pragma once
// The SHA-256 of the download file computed while it is written, instead of a second read of
// the file afterwards. The bytes pass through a ring of small slots that a thread of its own
// hashes, so a fast network is not held to the hash's speed. A writer that fills a slot in
// place (the HTTPS client gathers each chunk straight into one) hands it over without a copy;
// other bytes are copied in. The slots are small so a chunk is written to the file while it is
// still in the cache; the ring is deep so either side can lag (a busy machine) without holding
// the other, and each side wakes the other only after half a ring of work, not per slot. Fed
// and finished by one thread (the run's).

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "filesystem/digest.h"

namespace veldrin::download {

// One slot, and so the transfer's chunk: small enough to stay in a core's cache between the
// client's gathering it and its write to the file.
inline constexpr std::size_t kDigestSliceBytes = 256u << 10;
// 4 MiB in flight at most.
inline constexpr std::size_t kDigestRingSlots = 16;

class StreamedDigest {
 public:
  StreamedDigest();
  // Stops the hashing thread; an unfinished digest is dropped.
  ~StreamedDigest();
  StreamedDigest(const StreamedDigest&) = delete;
  StreamedDigest& operator=(const StreamedDigest&) = delete;

  // Bytes written to the file, in order, of any length (split into slots of
  // kDigestSliceBytes). The bytes are copied; the caller's buffer may be reused on return.
  void add(std::span<const std::uint8_t> bytes);
  // The slot the next bytes may be gathered in, kDigestSliceBytes long; waits while every slot
  // is still to be hashed. The same slot until add_filled.
  std::span<std::uint8_t> free_slot();
  // The first `length` bytes (at most kDigestSliceBytes) of the slot free_slot gave are the
  // next bytes; the slot is the hashing thread's until they are hashed.
  void add_filled(std::size_t length);
  // Waits until every added byte is hashed: 64 lower-case hexadecimal digits, or nothing
  // when the digest failed. Once.
  std::optional<std::string> finish();

 private:
  struct Slot {
    std::unique_ptr<std::uint8_t[]> bytes;  // kDigestSliceBytes, made when first handed out
    std::size_t length = 0;                 // filled
  };
  void hash_filled();
  void stop();

  filesystem::Sha256 digest_;
  std::vector<Slot> slots_{kDigestRingSlots};
  // Slots [hashed_, filled_) (modulo the ring) belong to the hashing thread, the rest to the
  // writer; both counts only grow and are read and written under the mutex.
  std::mutex mutex_;
  std::condition_variable work_ready_;  // the hashing thread waits here for filled slots
  std::condition_variable room_ready_;  // the writer waits here for free slots
  std::uint64_t filled_ = 0;
  std::uint64_t hashed_ = 0;
  bool hasher_waiting_ = false;
  bool writer_waiting_ = false;
  bool closing_ = false;
  std::thread worker_;  // not joinable when it could not be started: then add hashes itself
};

}  // namespace veldrin::download
