#pragma once
// The window manager's close of a window, as its close button or Alt+F4 sends it.

namespace veldrin::e2e {

// Sends WM_DELETE_WINDOW to the client window, shown or not; false without a display.
bool request_close(unsigned long window);

}  // namespace veldrin::e2e
