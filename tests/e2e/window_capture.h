#pragma once
// The launcher's window as the X server shows it, saved as PNG. The driver's own screenshot
// does not answer for this launcher: WebKitGTK 2.50's automation screenshot waits forever
// on a webview that draws without GPU compositing, as the launcher's does.

#include <filesystem>

namespace veldrin::e2e {

// Saves the pixels of the mapped top-level window that the process owns (by _NET_WM_PID);
// false when there is none or it cannot be read.
bool save_window_of_process(int pid, const std::filesystem::path& file);

}  // namespace veldrin::e2e
