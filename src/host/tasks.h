#pragma once
// Detached background work: the update commands, the download task and the game monitor.
// Nothing waits for a task; a task that cannot be started is fatal.

#include <functional>

namespace veldrin::host {

void spawn_task(std::function<void()> work);

}  // namespace veldrin::host
