#pragma once
// Runs the thread-default GLib main context until a condition holds, so that D-Bus calls
// served on this same thread are answered while the test waits.

#include <glib.h>

#include <functional>

namespace veldrin::testing {

inline bool iterate_until(const std::function<bool()>& condition, int timeout_ms = 5000) {
  gint64 deadline = g_get_monotonic_time() + gint64{timeout_ms} * 1000;
  while (!condition()) {
    if (g_get_monotonic_time() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return true;
}

}  // namespace veldrin::testing
