#pragma once
// Events leave for the page in batches, so that a burst of progress reports costs the page one
// script call instead of one each (each call costs the web process far more than the few
// events it carries). An event after a quiet spell goes at once; those that follow within
// kEventBatchWindow wait for that window's end and go together. None is dropped or merged,
// and the order of emission is kept. Pure rules; the toolkit keeps the timer.

#include <chrono>
#include <string>
#include <vector>

#include "host/invocation_router.h"

namespace veldrin::host {

// The page draws progress at most five times a second (`PROGRESS_DRAW_MS` in its game store);
// two batches per draw keep the newest report at most one window late for it.
inline constexpr std::chrono::milliseconds kEventBatchWindow{100};

// One event on its way, with the listeners it had when it was emitted.
struct EventDelivery {
  std::string event;
  std::string payload_json;
  EventTargets targets;
};

// How long an event that finds nothing waiting is held, given the time since the last
// batch left: zero once a whole window has passed, else the rest of the window.
std::chrono::milliseconds batch_delay(std::chrono::steady_clock::duration since_last_batch);

// The batch as the page's delivery function reads it: a JSON array of
// [event, payload text, [[id, handler], ...]] in emission order. A payload stays text, so
// that one the page cannot read loses only itself; invalid UTF-8 becomes U+FFFD.
std::string event_batch_text(const std::vector<EventDelivery>& batch);

}  // namespace veldrin::host
