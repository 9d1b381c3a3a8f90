/*
 * Saves a PNG of a process's top-level X window through GDK. save_window_of_process reads the root
 * window's _NET_CLIENT_LIST, wraps each listed window as a foreign GdkWindow and reads its
 * _NET_WM_PID through first_item. The first viewable window whose PID matches is copied into a
 * pixbuf and written to the file.
 */
#include "window_capture.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <string>

namespace veldrin::e2e {

namespace {

// The first 32-bit item of a window property, or 0 when it is missing.
gulong first_item(GdkWindow* window, const char* property, const char* type) {
  GdkAtom actual_type;
  gint format = 0, length = 0;
  guchar* data = nullptr;
  gulong value = 0;
  // Only a 32-bit property with at least one item yields a value; any other outcome returns 0.
  if (gdk_property_get(window, gdk_atom_intern(property, FALSE), gdk_atom_intern(type, FALSE), 0,
                       G_MAXLONG, FALSE, &actual_type, &format, &length, &data) &&
      format == 32 && length > 0) {
    // GDK hands 32-bit items over as longs.
    value = reinterpret_cast<gulong*>(data)[0];
  }
  g_free(data);
  return value;
}

}  // namespace

bool save_window_of_process(int pid, const std::filesystem::path& file) {
  // GDK is opened once per process by this static; if that fails, every later call returns false.
  static const bool opened = gdk_init_check(nullptr, nullptr);
  if (!opened) return false;
  GdkDisplay* display = gdk_display_get_default();
  GdkWindow* root = gdk_get_default_root_window();

  GdkAtom actual_type;
  gint format = 0, length = 0;
  guchar* data = nullptr;
  if (!gdk_property_get(root, gdk_atom_intern("_NET_CLIENT_LIST", FALSE),
                        gdk_atom_intern("WINDOW", FALSE), 0, G_MAXLONG, FALSE, &actual_type,
                        &format, &length, &data)) {
    return false;
  }
  const auto* clients = reinterpret_cast<const gulong*>(data);
  // length counts bytes and GDK hands each 32-bit item over as a long, so on a 64-bit build three
  // windows give length 24 and count 3.
  const gint count = length / static_cast<gint>(sizeof(gulong));
  bool saved = false;
  // The loop stops at the first window saved.
  for (gint i = 0; i < count && !saved; ++i) {
    GdkWindow* window = gdk_x11_window_foreign_new_for_display(display, clients[i]);
    if (window == nullptr) continue;
    if (static_cast<int>(first_item(window, "_NET_WM_PID", "CARDINAL")) == pid &&
        gdk_window_is_viewable(window)) {
      GdkPixbuf* pixels = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                     gdk_window_get_height(window));
      if (pixels != nullptr) {
        std::error_code ignored;
        // A directory that cannot be created is ignored here; gdk_pixbuf_save then fails and the
        // call returns false.
        std::filesystem::create_directories(file.parent_path(), ignored);
        saved = gdk_pixbuf_save(pixels, file.c_str(), "png", nullptr, nullptr);
        g_object_unref(pixels);
      }
    }
    // Each foreign wrapper is released in every pass, matched or not.
    g_object_unref(window);
  }
  g_free(data);
  return saved;
}

}  // namespace veldrin::e2e
