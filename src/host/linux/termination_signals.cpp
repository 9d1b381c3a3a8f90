/*
 * Turns SIGINT and SIGTERM into GLib main-loop sources that share one heap-held callback, leaving
 * alone any of the two that the process inherited as ignored.
 */
#include "host/linux/termination_signals.h"

#include <glib-unix.h>
#include <signal.h>

#include <utility>

namespace veldrin::host::gtk {

namespace {

// A null new action only reads the current disposition; a failed query counts as not ignored.
bool ignored_at_start(int signal_number) {
  struct sigaction current {};
  return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

gboolean on_signal(gpointer handler) {
  (*static_cast<std::function<void()>*>(handler))();
  // Keeping the source means every later signal calls the handler again.
  return G_SOURCE_CONTINUE;
}

}  // namespace

void watch_termination_signals(std::function<void()> on_signal_received) {
  // Lives as long as the process, like the sources that call it.
  auto* handler = new std::function<void()>(std::move(on_signal_received));
  for (int signal_number : {SIGINT, SIGTERM}) {
    if (!ignored_at_start(signal_number)) g_unix_signal_add(signal_number, on_signal, handler);
  }
}

}  // namespace veldrin::host::gtk
