#pragma once
// What a user does on the test desktop outside the page: find another program's window by its
// title, and type into the focused window with real key events (the X test extension).

#include <chrono>
#include <string>

namespace veldrin::e2e {

struct TopWindow {
  unsigned long id = 0;  // 0 when there is none
  int pid = 0;           // its _NET_WM_PID, 0 when unset
};

// The mapped top-level window managed under exactly that title, asked again until the deadline.
TopWindow wait_for_window_titled(const std::string& title, std::chrono::milliseconds timeout);

// Whether the window manager still lists a window of that title.
bool window_titled_shown(const std::string& title);

// Whether the window manager lists a window of that title as minimized.
bool window_titled_minimized(const std::string& title);

// Give the window the keyboard focus, then type the text (printable ASCII, shifted characters
// included) or press the key of an X keysym name such as "Return"; false when either fails.
bool type_into(const TopWindow& window, const std::string& text);
bool press_key(const TopWindow& window, const char* keysym_name);

}  // namespace veldrin::e2e
