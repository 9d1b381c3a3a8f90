#include "download/streamed_digest.h"

#include <system_error>
#include <utility>

namespace veldrin::download {

StreamedDigest::StreamedDigest() {
  try {
    worker_ = std::thread([this] { hash_queued(); });
  } catch (const std::system_error&) {
    // Without a thread the chunks are hashed as they are added; slower, never wrong.
  }
}

StreamedDigest::~StreamedDigest() { stop(); }

void StreamedDigest::add(std::span<const std::uint8_t> chunk) {
  if (!worker_.joinable()) {
    digest_.update(chunk);
    return;
  }
  std::vector<std::uint8_t> buffer;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !spare_.empty() || buffers_ < kQueuedDigestChunks; });
    if (spare_.empty()) {
      ++buffers_;
    } else {
      buffer = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  buffer.assign(chunk.begin(), chunk.end());
  {
    std::lock_guard lock(mutex_);
    queued_.push_back(std::move(buffer));
  }
  changed_.notify_all();
}

std::optional<std::string> StreamedDigest::finish() {
  stop();
  return digest_.finish();
}

void StreamedDigest::hash_queued() {
  for (;;) {
    std::vector<std::uint8_t> buffer;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return !queued_.empty() || closing_; });
      if (queued_.empty()) return;  // closing, and everything added is hashed
      buffer = std::move(queued_.front());
      queued_.pop_front();
    }
    digest_.update(buffer);
    {
      std::lock_guard lock(mutex_);
      spare_.push_back(std::move(buffer));
    }
    changed_.notify_all();
  }
}

void StreamedDigest::stop() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

}  // namespace veldrin::download
