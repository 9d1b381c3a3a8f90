// The transfer's report cadence: which written chunks the page hears of.

#include "download/progress_pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace veldrin::download {
namespace {

using namespace std::chrono_literals;
using Clock = ProgressPacer::Clock;

constexpr std::uint64_t kStep = kProgressByteStep;
constexpr std::uint64_t kTotal = 100 * kStep;

struct Chunk {
  std::uint64_t bytes;
  std::chrono::milliseconds after;  // since the previous chunk (the first: since the start)
};

TEST(ProgressPacer, ReportsAtEachByteOrTimeStepAndAtThePublishedSize) {
  struct Case {
    const char* name;
    std::uint64_t total;
    std::vector<Chunk> chunks;
    std::vector<bool> reported;
    bool holding_at_end;
  };
  const Case cases[] = {
      {"a whole byte step at once", kTotal, {{kStep, 1ms}, {kStep, 1ms}}, {true, true}, false},
      {"small quick chunks add up to a byte step",
       kTotal,
       {{kStep / 2, 1ms}, {kStep / 2 - 1, 1ms}, {1, 1ms}, {1, 1ms}},
       {false, false, true, false},
       true},
      {"a slow line reports at each time step",
       kTotal,
       {{10, 99ms}, {10, 1ms}, {10, 50ms}, {10, 99ms}, {10, 1ms}},
       {false, true, false, true, false},
       true},
      {"a young chunk is reported when it completes the size",
       3 * kStep / 4,
       {{kStep / 4, 1ms}, {kStep / 4, 1ms}, {kStep / 4, 1ms}},
       {false, false, true},
       false},
      {"a first chunk holding everything is reported", 5, {{5, 0ms}}, {true}, false},
      {"an empty chunk holds nothing back", kTotal, {{kStep, 1ms}, {0, 1ms}}, {true, false}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clock::time_point now{};
    ProgressPacer pacer(c.total, now);
    std::uint64_t count = 0;
    std::vector<bool> reported;
    for (const Chunk& chunk : c.chunks) {
      count += chunk.bytes;
      now += chunk.after;
      reported.push_back(pacer.due(count, now));
    }
    EXPECT_EQ(reported, c.reported);
    EXPECT_EQ(pacer.holding(), c.holding_at_end);
  }
}

TEST(ProgressPacer, KeepsTheClientsCadenceOnAFastLine) {
  // 100 MB in the client's 4 MiB chunks at 1 GB/s: every chunk still gets its report, and the
  // small tail is reported because it completes the size.
  constexpr std::uint64_t kSize = 100'000'000;
  Clock::time_point now{};
  ProgressPacer pacer(kSize, now);
  int reports = 0;
  for (std::uint64_t count = 0; count < kSize;) {
    count += std::min(kStep, kSize - count);
    now += 4ms;
    if (pacer.due(count, now)) ++reports;
  }
  EXPECT_EQ(reports, 24);
  EXPECT_FALSE(pacer.holding());
}

}  // namespace
}  // namespace veldrin::download
