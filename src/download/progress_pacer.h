#pragma once
// How often the transfer tells the page its count. The transfer asks the HTTPS client for
// chunks sized for the cache (streamed_digest.h), far more than the page needs; the page's
// cadence is set here instead, so the client's chunking never floods the page. The byte step
// equals the client's default chunk. Pure; one per run, used by its thread.

#include <chrono>
#include <cstdint>

namespace veldrin::download {

// A DOWNLOADING report goes out once this many bytes or this much time have passed since the
// last one: at most about 24 reports per 100 MB on a fast line, 10 a second on a slow one.
// Two cadences follow on the way to the screen: the host sends events to the page in batches
// at most every `kEventBatchWindow` (host/event_batch.h), and the page draws the newest at
// most every `PROGRESS_DRAW_MS` (its game store).
inline constexpr std::uint64_t kProgressByteStep = 4u << 20;
inline constexpr std::chrono::milliseconds kProgressTimeStep{100};

class ProgressPacer {
 public:
  using Clock = std::chrono::steady_clock;

  // total is the published size; start the instant the transfer began, which counts as the
  // last report (the task's starting one).
  ProgressPacer(std::uint64_t total, Clock::time_point start)
      : total_(total), reported_count_(0), reported_at_(start) {}

  // Called once per written chunk with the count after it. True when its report goes out
  // (and then counts as sent): a step has passed since the last one or the count reached the
  // published size. False leaves the count held.
  bool due(std::uint64_t count, Clock::time_point now);

  // Whether a written count was held back: the end of the body reports it, so the page's last
  // DOWNLOADING count is always the count written.
  bool holding() const { return holding_; }

 private:
  std::uint64_t total_;
  std::uint64_t reported_count_;
  Clock::time_point reported_at_;
  bool holding_ = false;
};

}  // namespace veldrin::download
