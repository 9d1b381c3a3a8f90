#pragma once
// host::Window over the GtkWindow "main" and its webview. Main thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>

#include "host/app_handle.h"

namespace veldrin::host::gtk {

// Gives the window and the webview the page's own background colour (#090909) from their
// first frame, so nothing light shows before the page has painted. Call before showing.
void use_page_background(GtkWindow* window, WebKitWebView* web_view);

// The launcher is black: its own GTK windows (the folder chooser, and the page's menus, pickers
// and dialogs) take the theme's dark variant rather than a light one over it. The variant is
// taken when the first of them is about to open, not at start: loading it costs the main
// thread about 16 ms, which at start comes before the page's first paint. The first call takes
// it; later calls do nothing.
void use_dark_theme_variant();

// Takes the dark variant before the webview opens a GTK menu, picker or dialog of its own.
void use_dark_theme_before_popups(WebKitWebView* web_view);

class GtkMainWindow : public Window {
 public:
  // Watches the webview's button presses, which start_dragging needs.
  GtkMainWindow(GtkWindow* window, WebKitWebView* web_view, std::function<bool()> can_hide);

  bool show() override;
  bool hide() override;
  bool set_focus() override;
  bool minimize() override;
  bool unminimize() override;
  bool maximize() override;
  bool unmaximize() override;
  bool is_visible() override;
  std::optional<bool> is_maximized() override;
  bool start_dragging() override;
  bool can_hide_to_tray() override;

  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return web_view_; }

 private:
  struct Press {
    guint button = 0;
    gint root_x = 0, root_y = 0;
    guint32 time = 0;
    GdkDevice* device = nullptr;
  };

  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_button_release(GtkWidget*, GdkEventButton* event, gpointer self);

  GtkWindow* window_;
  WebKitWebView* web_view_;
  std::function<bool()> can_hide_;
  // The last press on the webview, until its release; a move starts from it.
  std::optional<Press> press_;
};

}  // namespace veldrin::host::gtk
