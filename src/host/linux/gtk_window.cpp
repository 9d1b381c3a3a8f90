#include "host/linux/gtk_window.h"

#include <utility>

namespace veldrin::host::gtk {

namespace {

// The page's background; the theme's own is light grey, the webview's white.
constexpr GdkRGBA kPageBackground{9 / 255.0, 9 / 255.0, 9 / 255.0, 1.0};
constexpr const char* kWindowBackgroundStyle = "window { background-color: #090909; }";

// A window hidden under the pointer gets no leave of it, and the webview takes no pointer
// event while hidden: the page would keep its hover (the close button's red) on the next show
// until the pointer moves over the page again. Once shown, the webview is told the pointer is
// off the page; the next real move puts the hover back where the pointer is.
void move_pointer_off(GtkWidget* web_view) {
  GdkWindow* surface = gtk_widget_get_window(web_view);
  if (surface == nullptr) return;
  GdkEvent* motion = gdk_event_new(GDK_MOTION_NOTIFY);
  motion->motion.window = GDK_WINDOW(g_object_ref(surface));
  motion->motion.send_event = TRUE;
  motion->motion.time = GDK_CURRENT_TIME;
  motion->motion.x = -1;
  motion->motion.y = -1;
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(web_view));
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer != nullptr) gdk_event_set_device(motion, pointer);
  gtk_widget_event(web_view, motion);
  gdk_event_free(motion);  // also drops the reference on the surface
}

}  // namespace

void use_page_background(GtkWindow* window, WebKitWebView* web_view) {
  g_autoptr(GtkCssProvider) style = gtk_css_provider_new();
  gtk_css_provider_load_from_data(style, kWindowBackgroundStyle, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                 GTK_STYLE_PROVIDER(style),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  webkit_web_view_set_background_color(web_view, &kPageBackground);
}

void use_dark_theme_variant() {
  static bool taken = false;
  if (taken) return;
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return;
  g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
  taken = true;
}

namespace {

// Each lets the webview go on and open what it opens.
gboolean dark_before_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                  WebKitHitTestResult*, gpointer) {
  use_dark_theme_variant();
  return FALSE;
}

gboolean dark_before_option_menu(WebKitWebView*, WebKitOptionMenu*, GdkEvent*, GdkRectangle*,
                                 gpointer) {
  use_dark_theme_variant();
  return FALSE;
}

gboolean dark_before_request(WebKitWebView*, gpointer, gpointer) {
  use_dark_theme_variant();
  return FALSE;
}

}  // namespace

void use_dark_theme_before_popups(WebKitWebView* web_view) {
  g_signal_connect(web_view, "context-menu", G_CALLBACK(dark_before_context_menu), nullptr);
  g_signal_connect(web_view, "show-option-menu", G_CALLBACK(dark_before_option_menu), nullptr);
  // Each of these passes the webview and one object: the request or the dialog.
  for (const char* signal :
       {"run-file-chooser", "run-color-chooser", "script-dialog", "authenticate"}) {
    g_signal_connect(web_view, signal, G_CALLBACK(dark_before_request), nullptr);
  }
}

GtkMainWindow::GtkMainWindow(GtkWindow* window, WebKitWebView* web_view,
                             std::function<bool()> can_hide)
    : window_(window), web_view_(web_view), can_hide_(std::move(can_hide)) {
  g_signal_connect(web_view_, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(web_view_, "button-release-event", G_CALLBACK(on_button_release), this);
}

gboolean GtkMainWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
  if (event->type == GDK_BUTTON_PRESS) {
    static_cast<GtkMainWindow*>(self)->press_ =
        Press{event->button, static_cast<gint>(event->x_root), static_cast<gint>(event->y_root),
              event->time, gdk_event_get_device(reinterpret_cast<GdkEvent*>(event))};
  }
  return FALSE;  // the page still gets the press
}

gboolean GtkMainWindow::on_button_release(GtkWidget*, GdkEventButton*, gpointer self) {
  static_cast<GtkMainWindow*>(self)->press_.reset();
  return FALSE;
}

// Only maps the window: a window minimized while hidden then appears minimized. Raising and
// focusing is set_focus's part.
bool GtkMainWindow::show() {
  const bool hidden = !gtk_widget_get_visible(GTK_WIDGET(window_));
  gtk_widget_show(GTK_WIDGET(window_));
  if (hidden) move_pointer_off(GTK_WIDGET(web_view_));
  return true;
}

bool GtkMainWindow::hide() {
  gtk_widget_hide(GTK_WIDGET(window_));
  return true;
}

bool GtkMainWindow::set_focus() {
  if (!gtk_widget_get_visible(GTK_WIDGET(window_))) return false;
  gtk_window_present(window_);
  gtk_widget_grab_focus(GTK_WIDGET(web_view_));
  return true;
}

bool GtkMainWindow::minimize() {
  gtk_window_iconify(window_);
  return true;
}

bool GtkMainWindow::unminimize() {
  gtk_window_deiconify(window_);
  return true;
}

bool GtkMainWindow::maximize() {
  gtk_window_maximize(window_);
  return true;
}

bool GtkMainWindow::unmaximize() {
  gtk_window_unmaximize(window_);
  return true;
}

bool GtkMainWindow::is_visible() { return gtk_widget_get_visible(GTK_WIDGET(window_)) != FALSE; }

std::optional<bool> GtkMainWindow::is_maximized() {
  return gtk_window_is_maximized(window_) != FALSE;
}

bool GtkMainWindow::start_dragging() {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!press_ || surface == nullptr) return false;
  // Once the window manager moves the window, the release never reaches the webview: ask the
  // pointer whether the button is still held, so a stale press starts nothing. Both the drag
  // region and the page's own handler may ask during one press.
  if (press_->device != nullptr && press_->button >= 1 && press_->button <= 5) {
    GdkModifierType state{};
    gdk_device_get_state(press_->device, surface, nullptr, &state);
    if ((state & (GDK_BUTTON1_MASK << (press_->button - 1))) == 0) {
      press_.reset();
      return false;
    }
  }
  if (press_->device != nullptr) {
    gdk_window_begin_move_drag_for_device(surface, press_->device,
                                          static_cast<gint>(press_->button), press_->root_x,
                                          press_->root_y, press_->time);
  } else {
    gtk_window_begin_move_drag(window_, static_cast<gint>(press_->button), press_->root_x,
                               press_->root_y, press_->time);
  }
  return true;
}

bool GtkMainWindow::can_hide_to_tray() { return can_hide_ ? can_hide_() : true; }

}  // namespace veldrin::host::gtk
