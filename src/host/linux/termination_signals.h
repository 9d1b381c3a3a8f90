#pragma once
// SIGINT and SIGTERM as events of the main loop. Main thread.

#include <functional>

namespace veldrin::host::gtk {

// From now on each SIGINT and SIGTERM calls on_signal on the main loop instead of ending the
// process. A signal that the launcher was started with ignored (a background job of a
// shell, nohup) stays ignored, as its starter asked. Call once.
void watch_termination_signals(std::function<void()> on_signal);

}  // namespace veldrin::host::gtk
