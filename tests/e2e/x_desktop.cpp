#include "x_desktop.h"

// Kept apart: the X headers' macros clash with the test framework's names.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <thread>
#include <vector>

namespace veldrin::e2e {

namespace {

// A window may go away while it is looked at (a game that ends, a launcher that quits): the
// request then fails alone, where Xlib's default handler would end the test process.
int ignore_error(Display*, XErrorEvent*) { return 0; }

Display* display() {
  static Display* opened = [] {
    XSetErrorHandler(ignore_error);
    return XOpenDisplay(nullptr);
  }();
  return opened;
}

// The items of a window property of 32-bit format (X hands them over as longs).
std::vector<unsigned long> items(Window window, const char* property, Atom type) {
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> found;
  if (XGetWindowProperty(display(), window, XInternAtom(display(), property, False), 0, 1 << 20,
                         False, type, &actual, &format, &count, &after, &data) == Success &&
      format == 32 && data != nullptr) {
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    found.assign(values, values + count);
  }
  if (data != nullptr) XFree(data);
  return found;
}

std::string title_of(Window window) {
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display(), window, XInternAtom(display(), "_NET_WM_NAME", False), 0,
                         1 << 16, False, XInternAtom(display(), "UTF8_STRING", False), &actual,
                         &format, &count, &after, &data) == Success &&
      format == 8 && data != nullptr) {
    title.assign(reinterpret_cast<const char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  return title;
}

TopWindow find_titled(const std::string& title) {
  if (display() == nullptr) return {};
  for (unsigned long client : items(DefaultRootWindow(display()), "_NET_CLIENT_LIST", XA_WINDOW)) {
    if (title_of(client) != title) continue;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display(), client, &attributes) == 0 ||
        attributes.map_state != IsViewable) {
      continue;
    }
    std::vector<unsigned long> pid = items(client, "_NET_WM_PID", XA_CARDINAL);
    return {client, pid.empty() ? 0 : static_cast<int>(pid[0])};
  }
  return {};
}

// Asks the window manager to activate the window, as a click on it would, and waits until it
// holds the focus.
bool focus(const TopWindow& window) {
  if (display() == nullptr || window.id == 0) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window.id;
  event.xclient.message_type = XInternAtom(display(), "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // from a pager: the window manager does not second-guess it
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display(), DefaultRootWindow(display()), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display());
  for (int attempt = 0; attempt < 100; ++attempt) {
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(display(), &focused, &revert);
    // The focus goes to the client window or to a child of it.
    for (Window at = focused; at != 0;) {
      if (at == window.id) return true;
      Window root = 0, parent = 0, *children = nullptr;
      unsigned int count = 0;
      if (XQueryTree(display(), at, &root, &parent, &children, &count) == 0) break;
      if (children != nullptr) XFree(children);
      at = parent == root ? 0 : parent;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void stroke(KeyCode code, bool shifted) {
  const KeyCode shift = XKeysymToKeycode(display(), XK_Shift_L);
  if (shifted) XTestFakeKeyEvent(display(), shift, True, CurrentTime);
  XTestFakeKeyEvent(display(), code, True, CurrentTime);
  XTestFakeKeyEvent(display(), code, False, CurrentTime);
  if (shifted) XTestFakeKeyEvent(display(), shift, False, CurrentTime);
  XSync(display(), False);
  // The toolkit reads the keys at its own pace; a burst can outrun its completion.
  std::this_thread::sleep_for(std::chrono::milliseconds(15));
}

// The key that gives the keysym, and whether Shift is needed for it; false when none does.
bool key_for(KeySym symbol, KeyCode* code, bool* shifted) {
  *code = XKeysymToKeycode(display(), symbol);
  if (*code == 0) return false;
  *shifted = XkbKeycodeToKeysym(display(), *code, 0, 0) != symbol;
  return true;
}

}  // namespace

TopWindow wait_for_window_titled(const std::string& title, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    TopWindow found = find_titled(title);
    if (found.id != 0 || std::chrono::steady_clock::now() > deadline) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

bool window_titled_shown(const std::string& title) { return find_titled(title).id != 0; }

bool window_titled_minimized(const std::string& title) {
  if (display() == nullptr) return false;
  const Atom hidden = XInternAtom(display(), "_NET_WM_STATE_HIDDEN", False);
  for (unsigned long client : items(DefaultRootWindow(display()), "_NET_CLIENT_LIST", XA_WINDOW)) {
    if (title_of(client) != title) continue;
    for (unsigned long state : items(client, "_NET_WM_STATE", XA_ATOM)) {
      if (state == hidden) return true;
    }
  }
  return false;
}

bool type_into(const TopWindow& window, const std::string& text) {
  if (!focus(window)) return false;
  for (unsigned char c : text) {
    // Latin-1 characters have the keysym of their own code.
    KeyCode code = 0;
    bool shifted = false;
    if (c < 0x20 || c > 0x7e || !key_for(c, &code, &shifted)) return false;
    stroke(code, shifted);
  }
  return true;
}

bool press_key(const TopWindow& window, const char* keysym_name) {
  KeyCode code = 0;
  bool shifted = false;
  if (!focus(window) || !key_for(XStringToKeysym(keysym_name), &code, &shifted)) return false;
  stroke(code, shifted);
  return true;
}

}  // namespace veldrin::e2e
