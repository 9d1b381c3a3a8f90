#include "window_close.h"

// Kept apart: the X headers' macros clash with the test framework's names.
#include <X11/Xlib.h>

namespace veldrin::e2e {

namespace {

// A window that is gone by now fails this request alone (see x_desktop.cpp).
int ignore_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

bool request_close(unsigned long window) {
  static Display* display = [] {
    XSetErrorHandler(ignore_error);
    return XOpenDisplay(nullptr);
  }();
  if (display == nullptr || window == 0) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  return true;
}

}  // namespace veldrin::e2e
