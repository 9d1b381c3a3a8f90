#include "fake_pointer.h"

// Kept apart: the X headers' macros clash with the test framework's names.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace veldrin::testing {

namespace {
Display* x_display() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }
}  // namespace

void FakePointer::move_to(int x, int y) {
  XTestFakeMotionEvent(x_display(), -1, x, y, CurrentTime);
  XFlush(x_display());
}

void FakePointer::button(bool down) {
  XTestFakeButtonEvent(x_display(), 1, down ? True : False, CurrentTime);
  XFlush(x_display());
}

}  // namespace veldrin::testing
