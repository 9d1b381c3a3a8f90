#include "download/progress_pacer.h"

namespace veldrin::download {

bool ProgressPacer::due(std::uint64_t count, Clock::time_point now) {
  const bool is_due = count >= total_ || count - reported_count_ >= kProgressByteStep ||
                      now - reported_at_ >= kProgressTimeStep;
  // Set only when this count goes unreported yet differs from the last reported one.
  holding_ = !is_due && count != reported_count_;
  if (is_due) {
    reported_count_ = count;
    reported_at_ = now;
  }
  return is_due;
}

}  // namespace veldrin::download
