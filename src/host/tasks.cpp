#include "host/tasks.h"

#include <system_error>
#include <thread>

#include "common/fatal.h"

namespace veldrin::host {

void spawn_task(std::function<void()> work) {
  try {
    std::thread(std::move(work)).detach();
  } catch (const std::system_error&) {
    fatal_error("failed to spawn a background task");
  }
}

}  // namespace veldrin::host
