#pragma once
// The tray item "veldrin-tray" with its menu (show, separator, quit). Main thread: the item's
// handlers run on the main loop; "show" and a left click show the window, "quit" is the
// guarded quit, and their results are dropped. Each time a tray host begins or ceases to hold
// the item, "launcher-tray-available" tells the page (true or false); when the host leaves
// while the window is hidden, the window is shown minimized, so that the task bar still holds
// it.

#include <optional>

#include "common/result.h"
#include "config/window_icon.h"
#include "host/app_handle.h"

namespace veldrin::app {

inline constexpr const char* kTrayAvailableEvent = "launcher-tray-available";

// The set-up hook's body; the app must outlive the tray. Fails with "The launcher icon is
// unavailable." without an icon, or "The tray icon could not be created." without a session
// bus. Registers with the desktop's tray host whenever one is present.
Status build_tray(host::AppHandle& app, const std::optional<config::WindowIcon>& icon);

// Whether a tray host holds the item now, so that it can bring a hidden window back.
bool tray_host_available();

}  // namespace veldrin::app
