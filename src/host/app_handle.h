#pragma once
// What the launcher's components see of the application host: the window "main", events
// to the page, the exit request and the managed state. The GTK implementation lives in
// host/linux; unit tests use their own doubles.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/managed_states.h"

namespace veldrin::host {

// The window "main". Main thread only. Each operation reports whether it was performed.
class Window {
 public:
  virtual ~Window() = default;
  virtual bool show() = 0;
  virtual bool hide() = 0;
  virtual bool set_focus() = 0;
  virtual bool minimize() = 0;
  virtual bool unminimize() = 0;
  virtual bool maximize() = 0;
  virtual bool unmaximize() = 0;
  // The maximized state, or nothing when it cannot be read.
  virtual std::optional<bool> is_maximized() = 0;
  // Begins moving the window with the last button press on it; false without one.
  virtual bool start_dragging() = 0;
  // Whether the window is shown; a minimized window counts as shown, a hidden one does not.
  virtual bool is_visible() = 0;
  // Whether a tray host can bring a hidden window back (see the close rule).
  virtual bool can_hide_to_tray() { return true; }
};

// The running application. Lives until the process ends.
class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // Main thread only. Nothing when the window "main" does not exist.
  virtual Window* get_main_window() = 0;
  // Any thread. Delivers the event with its JSON payload text to every listener of the page,
  // in the order emitted by each thread; a failed delivery is dropped.
  virtual void emit(std::string_view event, std::string payload_json) = 0;
  // Any thread. Ends the event loop; the process then exits with the status. The page is
  // first given its before-quit call, and at most a second for it.
  virtual void exit(int status) = 0;
  virtual const ManagedStates& states() const = 0;
};

// The registered object of a type; a missing one is a programming error and fatal.
template <class T>
std::shared_ptr<T> managed_state(const AppHandle& app) {
  return app.states().get<T>();
}

}  // namespace veldrin::host
