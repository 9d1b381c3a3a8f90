#include "download/streamed_digest.h"

#include <algorithm>
#include <system_error>

namespace veldrin::download {

namespace {
// Either side is woken once the other has done this much since it began to wait.
constexpr std::uint64_t kWakeAfterSlots = kDigestRingSlots / 2;
}  // namespace

StreamedDigest::StreamedDigest() {
  try {
    worker_ = std::thread([this] { hash_filled(); });
  } catch (const std::system_error&) {
    // Without a thread the bytes are hashed as they are added; slower, never wrong.
  }
}

StreamedDigest::~StreamedDigest() { stop(); }

void StreamedDigest::add(std::span<const std::uint8_t> bytes) {
  if (!worker_.joinable()) {
    digest_.update(bytes);
    return;
  }
  while (!bytes.empty()) {
    const std::size_t length = std::min(bytes.size(), kDigestSliceBytes);
    std::uint64_t slot = 0;
    {
      std::unique_lock lock(mutex_);
      if (filled_ - hashed_ == kDigestRingSlots) {
        writer_waiting_ = true;
        room_ready_.wait(lock,
                         [&] { return filled_ - hashed_ <= kDigestRingSlots - kWakeAfterSlots; });
        writer_waiting_ = false;
      }
      slot = filled_;
    }
    // Outside the lock: the hashing thread never touches a slot that is not yet counted filled.
    std::vector<std::uint8_t>& buffer = slots_[slot % kDigestRingSlots].bytes;
    if (buffer.capacity() < kDigestSliceBytes) buffer.reserve(kDigestSliceBytes);
    buffer.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    bytes = bytes.subspan(length);
    bool wake = false;
    {
      std::lock_guard lock(mutex_);
      ++filled_;
      wake = hasher_waiting_ && filled_ - hashed_ >= kWakeAfterSlots;
    }
    if (wake) work_ready_.notify_one();
  }
}

std::optional<std::string> StreamedDigest::finish() {
  stop();
  return digest_.finish();
}

void StreamedDigest::hash_filled() {
  for (;;) {
    std::uint64_t slot = 0;
    {
      std::unique_lock lock(mutex_);
      if (filled_ == hashed_) {
        if (closing_) return;  // everything added is hashed
        hasher_waiting_ = true;
        work_ready_.wait(lock, [&] { return filled_ - hashed_ >= kWakeAfterSlots || closing_; });
        hasher_waiting_ = false;
        if (filled_ == hashed_) return;  // closing with nothing left
      }
      slot = hashed_;
    }
    digest_.update(slots_[slot % kDigestRingSlots].bytes);
    bool wake = false;
    {
      std::lock_guard lock(mutex_);
      ++hashed_;
      wake = writer_waiting_ && filled_ - hashed_ <= kDigestRingSlots - kWakeAfterSlots;
    }
    if (wake) room_ready_.notify_one();
  }
}

void StreamedDigest::stop() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  work_ready_.notify_one();
  worker_.join();
}

}  // namespace veldrin::download
