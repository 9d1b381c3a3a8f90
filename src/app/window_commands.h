#pragma once
// The page's window commands, the close rule and the guarded quit. Main thread only.

#include "common/result.h"
#include "host/app_builder.h"
#include "host/app_handle.h"

namespace veldrin::app {

inline constexpr const char* kQuitBlocked =
    "Close Veldrin or wait for the active task before quitting.";
inline constexpr const char* kQuitBlockedEvent = "launcher-quit-blocked";

Status desktop_show(host::AppHandle& app);
// Hides the window while a tray host could bring it back; otherwise it is the guarded quit
// below, since a hidden window would be out of reach.
Status desktop_hide(host::AppHandle& app);
Status desktop_minimize(host::AppHandle& app);
// Whether closing the window now hides it (a tray host could bring it back) rather than
// being the guarded quit; "launcher-tray-available" (app/tray.h) tells each change.
Result<bool> desktop_tray_available(host::AppHandle& app);
Status desktop_start_dragging(host::AppHandle& app);
Status desktop_toggle_maximize(host::AppHandle& app);

// Refuses while a download, the game or an update is active: shows the window, emits
// "launcher-quit-blocked" and answers kQuitBlocked. Otherwise asks the host to exit with 0.
Status desktop_quit(host::AppHandle& app);

// A close request of the window: prevented by the host, and the window hidden instead while
// a tray host could bring it back; without one, the guarded quit (its result dropped).
void handle_close_requested(host::AppHandle& app, host::Window& window);

// The host's window-event handler: a close request is prevented and handled as above; every
// other event is left to the host untouched.
void handle_window_event(host::AppHandle& app, host::Window& window, host::WindowEvent& event);

}  // namespace veldrin::app
