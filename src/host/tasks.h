#pragma once
// Detached background work: the update commands, the download task and the game monitor.
// Nothing waits for a task.

#include <functional>

namespace veldrin::host {

// Any thread. Starts the work on a thread of its own. False when no thread can be started
// (the system's thread limit, memory): the work is then dropped without running.
[[nodiscard]] bool try_spawn_task(std::function<void()> work);

// As try_spawn_task, for callers with no one to tell: a task that cannot be started is fatal.
void spawn_task(std::function<void()> work);

}  // namespace veldrin::host
