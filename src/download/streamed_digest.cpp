#include "download/streamed_digest.h"

#include <algorithm>
#include <cstring>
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
  while (!bytes.empty()) {
    const std::size_t length = std::min(bytes.size(), kDigestSliceBytes);
    std::memcpy(free_slot().data(), bytes.data(), length);
    add_filled(length);
    bytes = bytes.subspan(length);
  }
}

std::span<std::uint8_t> StreamedDigest::free_slot() {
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
  std::unique_ptr<std::uint8_t[]>& bytes = slots_[slot % kDigestRingSlots].bytes;
  if (!bytes) bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kDigestSliceBytes);
  return {bytes.get(), kDigestSliceBytes};
}

void StreamedDigest::add_filled(std::size_t length) {
  Slot& filled = slots_[filled_ % kDigestRingSlots];
  filled.length = std::min(length, kDigestSliceBytes);
  if (!worker_.joinable()) {
    // Without a thread the slot is hashed at once and is free again.
    digest_.update({filled.bytes.get(), filled.length});
    return;
  }
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    ++filled_;
    wake = hasher_waiting_ && filled_ - hashed_ >= kWakeAfterSlots;
  }
  if (wake) work_ready_.notify_one();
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
    const Slot& filled = slots_[slot % kDigestRingSlots];
    digest_.update({filled.bytes.get(), filled.length});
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
