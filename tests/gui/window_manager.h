#pragma once
// What the window manager says of a window, read from the X server: the toolkit's own state
// lags behind it and does not follow it while the window is minimized.

#include <gtk/gtk.h>

#include <string>

namespace veldrin::testing {

// Whether the window manager's state list of the window holds the atom, such as
// "_NET_WM_STATE_HIDDEN" (minimized).
bool window_manager_state_has(GtkWindow* window, const char* atom);

// Whether the window manager stacks the window above every other window it manages.
bool window_on_top(GtkWindow* window);

// The windows the window manager stacks, from the bottom up: each one's id, and its title
// when it is not this window (for a failure to say what covers the window).
std::string window_stack(GtkWindow* window);

}  // namespace veldrin::testing
