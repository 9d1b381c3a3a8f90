#pragma once
// The SHA-256 of the download file computed while it is written, instead of a second read of
// the file afterwards. Each written chunk is copied into a small bounded queue that a thread of
// its own hashes, so a fast network is not held to the hash's speed; while the queue is full
// the writer waits. Fed and finished by one thread (the run's).

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "filesystem/digest.h"

namespace veldrin::download {

// Two chunks in flight: one being hashed while the next is written.
inline constexpr std::size_t kQueuedDigestChunks = 2;

class StreamedDigest {
 public:
  StreamedDigest();
  // Stops the hashing thread; an unfinished digest is dropped.
  ~StreamedDigest();
  StreamedDigest(const StreamedDigest&) = delete;
  StreamedDigest& operator=(const StreamedDigest&) = delete;

  // Bytes written to the file, in order. The chunk is copied; it may be reused on return.
  void add(std::span<const std::uint8_t> chunk);
  // Waits until every added chunk is hashed: 64 lower-case hexadecimal digits, or nothing
  // when the digest failed. Once.
  std::optional<std::string> finish();

 private:
  void hash_queued();
  void stop();

  filesystem::Sha256 digest_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<std::uint8_t>> queued_;  // written, not yet hashed
  std::vector<std::vector<std::uint8_t>> spare_;  // hashed, kept for the next chunks
  std::size_t buffers_ = 0;                       // made so far, at most kQueuedDigestChunks
  bool closing_ = false;
  std::thread worker_;  // not joinable when it could not be started: then add hashes itself
};

}  // namespace veldrin::download
