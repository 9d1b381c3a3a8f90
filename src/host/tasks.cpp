/*
 * Starts background work on detached threads and turns a failed start into false or a fatal error.
 */
#include "host/tasks.h"

#include <new>
#include <system_error>
#include <thread>

#include "common/fatal.h"

namespace veldrin::host {

bool try_spawn_task(std::function<void()> work) {
  try {
    // Detached, so nothing joins the thread; a thread that cannot start throws here.
    std::thread(std::move(work)).detach();
  } catch (const std::system_error&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void spawn_task(std::function<void()> work) {
  if (!try_spawn_task(std::move(work))) fatal_error("failed to spawn a background task");
}

}  // namespace veldrin::host
