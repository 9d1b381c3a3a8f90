#include "host/linux/main_queue.h"

#include <glib.h>

#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace veldrin::host::gtk {

namespace {

std::thread::id main_thread_id;

struct Queue {
  std::mutex mutex;
  std::deque<std::function<void()>> work;
  bool scheduled = false;
};

Queue& queue() {
  static Queue* instance = new Queue;  // outlives every thread that may still post
  return *instance;
}

gboolean drain(gpointer) {
  Queue& q = queue();
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(q.mutex);
    batch.swap(q.work);
    q.scheduled = false;
  }
  for (auto& work : batch) work();
  return G_SOURCE_REMOVE;
}

}  // namespace

void adopt_main_thread() { main_thread_id = std::this_thread::get_id(); }

bool on_main_thread() { return std::this_thread::get_id() == main_thread_id; }

void post_to_main(std::function<void()> work) {
  Queue& q = queue();
  bool schedule = false;
  {
    std::lock_guard lock(q.mutex);
    q.work.push_back(std::move(work));
    schedule = !std::exchange(q.scheduled, true);
  }
  // An idle source on the default context, never g_main_context_invoke: that may run the
  // work at once on a worker thread that happens to acquire the context.
  if (schedule) g_idle_add_full(G_PRIORITY_DEFAULT, drain, nullptr, nullptr);
}

}  // namespace veldrin::host::gtk
