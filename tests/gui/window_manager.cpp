/*
 * Reads window-manager state straight from the X server through Xlib rather than from GTK's own
 * records. One helper fetches a property of an X window and hands its 32-bit items to a callback
 * as a begin/end range. The three queries differ only in which window and property they read and
 * what the callback does with the items: search the window's _NET_WM_STATE atoms, check the last
 * entry of the root window's stacking list, or print that list. All of them need the default GDK
 * display to be an X11 one and the window to be realized, since its X id comes from its GdkWindow.
 */
#include "window_manager.h"

// Kept apart: the X headers' macros clash with the test framework's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <sstream>

namespace veldrin::testing {

namespace {

// Hands the 32-bit items of an X property of the window to use; false when it has none.
template <typename Use>
bool with_items(Window window, const char* property, Atom type, Use&& use) {
  Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Asks for up to 1024 items of the given type and leaves the property in place; the callback
  // runs only when data came back in 32-bit format, otherwise the answer is false.
  if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1024, False,
                         type, &actual, &format, &count, &after, &data) != Success) {
    return false;
  }
  // Xlib hands 32-bit items as longs.
  const auto* items = reinterpret_cast<const unsigned long*>(data);
  const bool answer = data != nullptr && format == 32 && use(items, items + count);
  if (data != nullptr) XFree(data);
  return answer;
}

Window xid_of(GtkWindow* window) {
  return GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(window)));
}

}  // namespace

bool window_manager_state_has(GtkWindow* window, const char* atom) {
  Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  const Atom wanted = XInternAtom(display, atom, False);
  return with_items(xid_of(window), "_NET_WM_STATE", XA_ATOM,
                    [&](auto begin, auto end) { return std::find(begin, end, wanted) != end; });
}

// True only when our window is the last, topmost, entry; an empty or unreadable list gives false.
bool window_on_top(GtkWindow* window) {
  Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  const Window ours = xid_of(window);
  // From the bottom up.
  return with_items(DefaultRootWindow(display), "_NET_CLIENT_LIST_STACKING", XA_WINDOW,
                    [&](auto begin, auto end) { return begin != end && *(end - 1) == ours; });
}

std::string window_stack(GtkWindow* window) {
  Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  const Window ours = xid_of(window);
  std::ostringstream text;
  // The callback always returns true; an unreadable list leaves the text empty.
  with_items(DefaultRootWindow(display), "_NET_CLIENT_LIST_STACKING", XA_WINDOW,
             [&](auto begin, auto end) {
               for (auto item = begin; item != end; ++item) {
                 text << "0x" << std::hex << *item << std::dec;
                 char* name = nullptr;
                 // Our own window is marked instead of named; another window's title comes from
                 // XFetchName, whose allocated name XFree releases.
                 if (*item == ours) {
                   text << " (this window)";
                 } else if (XFetchName(display, *item, &name) != 0 && name != nullptr) {
                   text << " \"" << name << "\"";
                   XFree(name);
                 }
                 text << "; ";
               }
               return true;
             });
  return text.str();
}

}  // namespace veldrin::testing
