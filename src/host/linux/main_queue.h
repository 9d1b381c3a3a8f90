#pragma once
// The one FIFO from any thread to the GTK main context. Work posted here runs on the main
// thread in the order posted, so each sender's order holds and WebKit is touched only there.

#include <functional>

namespace veldrin::host::gtk {

// Marks the calling thread as the main thread; called once before the window exists.
void adopt_main_thread();
bool on_main_thread();

// Any thread. Queues work for the main context; it runs at the next iteration of the loop.
void post_to_main(std::function<void()> work);

}  // namespace veldrin::host::gtk
