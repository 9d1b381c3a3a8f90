#include "host/linux/gtk_app.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "common/fatal.h"
#include "config/asset_serving.h"
#include "config/identity.h"
#include "host/linux/bridge.h"
#include "host/linux/main_queue.h"
#include "host/linux/page_context.h"
#include "host/linux/page_recovery.h"
#include "host/linux/termination_signals.h"
#include "host/page_address.h"

namespace veldrin::host::gtk {

namespace {

GdkPixbuf* pixbuf_of(const config::WindowIcon& icon) {
  if (icon.width <= 0 || icon.height <= 0 ||
      icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) {
    return nullptr;
  }
  g_autoptr(GBytes) pixels = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  // The pixbuf keeps its own reference to the pixels.
  return gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height,
                                   icon.width * 4);
}

// Where GTK can draw no shadow (no compositor, or a window manager that cannot place one),
// its theme frames the window with a light solid border instead. Drawn in the page's own
// background colour, that border is still the resize edge but shows no frame.
constexpr const char* kSolidFrameStyle =
    "window.solid-csd decoration {"
    " background-color: #090909; border-color: #090909; box-shadow: none; }";

void style_solid_frame(GtkWindow* window) {
  g_autoptr(GtkCssProvider) style = gtk_css_provider_new();
  gtk_css_provider_load_from_data(style, kSolidFrameStyle, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                 GTK_STYLE_PROVIDER(style),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// The page's last word before the launcher ends: the function it registers for the quit (its
// analytics' closing batch). A page without it (not loaded, or signed out) answers at once.
constexpr const char* kBeforeQuitCall =
    "const beforeQuit = window.__VELDRIN_BEFORE_QUIT__;"
    " if (typeof beforeQuit === 'function') await beforeQuit();";
// A page that does not answer (hung, or its web process gone) holds the quit no longer.
constexpr guint kBeforeQuitWaitMs = 1000;

#ifdef VELDRIN_AUTOMATION_BUILD
// The driver's browsing context is the launcher's own webview.
WebKitWebView* on_automation_web_view(WebKitAutomationSession*, gpointer web_view) {
  return WEBKIT_WEB_VIEW(web_view);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer web_view) {
  g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
  webkit_application_info_set_name(info, config::kProductName);
  webkit_automation_session_set_application_info(session, info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_web_view), web_view);
}
#endif

}  // namespace

GtkApp::GtkApp(AppBuilder builder, config::ApplicationContext context)
    : builder_(std::move(builder)), context_(std::move(context)) {}

Result<GtkApp*> GtkApp::launch(AppBuilder builder, config::ApplicationContext context) {
  // Before GTK starts threads of its own.
  choose_engine_environment();
  // GTK's own options are not read either: the launcher takes no command-line option.
  if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open a display");
  adopt_main_thread();
  auto* app = new GtkApp(std::move(builder), std::move(context));

  auto main_settings = std::find_if(
      app->context_.configuration.windows.begin(), app->context_.configuration.windows.end(),
      [](const config::WindowSettings& w) { return w.label == config::kMainWindowLabel; });
  if (main_settings == app->context_.configuration.windows.end() ||
      app->context_.assets == nullptr) {
    fatal_error("Failed to setup app: the window \"main\" is not configured");
  }
  app->create_main_window(*main_settings);
  app->watch_signals();

  if (app->builder_.setup) {
    Status hooked = app->builder_.setup(*app, app->context_);
    if (!hooked) {
      fatal_error("Failed to setup app: error encountered during setup hook: " + hooked.error());
    }
  }
  return app;
}

void GtkApp::create_main_window(const config::WindowSettings& settings) {
  bool automation = false;
#ifdef VELDRIN_AUTOMATION_BUILD
  automation = builder_.automation;
#endif
  // The webview holds its own references to these three.
  g_autoptr(WebKitWebContext) web_context =
      create_page_context(*context_.assets, has_plugin(Plugin::kNotifications));
  g_autoptr(WebKitUserContentManager) bridge =
      create_bridge([this](Invocation&& invocation) { handle_invocation(std::move(invocation)); });
  g_autoptr(WebKitSettings) web_settings = webkit_settings_new();
  // The page needs no GPU, and software drawing shows it on every display, also on those
  // without a usable GPU (a virtual or remote session).
  webkit_settings_set_hardware_acceleration_policy(web_settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_developer_extras(web_settings, VELDRIN_DEVELOPER_TOOLS != 0);
  auto* web_view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager", bridge, "settings",
      web_settings, "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
#ifdef VELDRIN_AUTOMATION_BUILD
  if (automation) {
    webkit_web_context_set_automation_allowed(web_context, TRUE);
    g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started),
                     web_view);
  }
#endif
  restrict_navigation(web_view);
  use_dark_theme_before_popups(web_view);
  g_signal_connect(web_view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(web_view, "web-process-terminated", G_CALLBACK(on_page_lost), this);

  auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, settings.title.c_str());
  gtk_window_set_default_size(window, static_cast<gint>(settings.width),
                              static_cast<gint>(settings.height));
  if (!settings.decorations) {
    // The page draws its own header. An empty title bar keeps GTK's client-side frame, which
    // gives the window its resize edges and, under a compositor, its shadow, and draws no
    // title; the window manager then draws no frame of its own.
    gtk_window_set_titlebar(window, gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0));
    style_solid_frame(window);
  }
  gtk_window_set_resizable(window, settings.resizable ? TRUE : FALSE);
  if (context_.icon) {
    g_autoptr(GdkPixbuf) icon = pixbuf_of(*context_.icon);
    if (icon != nullptr) gtk_window_set_icon(window, icon);
  }
  // The minimum inner size: the webview never gets less, so neither does the window.
  gtk_widget_set_size_request(GTK_WIDGET(web_view), static_cast<gint>(settings.min_width),
                              static_cast<gint>(settings.min_height));
  gtk_container_add(GTK_CONTAINER(window), recoverable_page(web_view));
  use_page_background(window, web_view);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);

  window_ = std::make_unique<GtkMainWindow>(window, web_view, builder_.can_hide_to_tray);
  webkit_web_view_load_uri(web_view, (std::string(config::kPageOrigin) + "/").c_str());
  gtk_widget_show(GTK_WIDGET(web_view));
  if (settings.visible) {
    gtk_widget_show(GTK_WIDGET(window));
    if (settings.focused) gtk_window_present(window);
  }
}

void GtkApp::watch_signals() {
  if (!builder_.on_termination_signal) return;
  watch_termination_signals([this] { builder_.on_termination_signal(*this); });
}

bool GtkApp::has_plugin(Plugin plugin) const {
  return std::find(builder_.plugins.begin(), builder_.plugins.end(), plugin) !=
         builder_.plugins.end();
}

gboolean GtkApp::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* app = static_cast<GtkApp*>(self);
  WindowEvent event{WindowEventKind::kCloseRequested};
  for (auto& handler : app->builder_.window_event_handlers) handler(*app, *app->window_, event);
  return event.close_prevented ? TRUE : FALSE;
}

void GtkApp::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<GtkApp*>(self)->forget_listeners();
}

void GtkApp::on_page_lost(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
  // The document and its listeners went with its process (page_recovery.h brings it back).
  static_cast<GtkApp*>(self)->forget_listeners();
}

void GtkApp::forget_listeners() {
  router_.forget_listeners();
  // Their handlers belonged to the document that is gone.
  pending_events_.clear();
}

void GtkApp::emit(std::string_view event, std::string payload_json) {
  post_to_main([this, event = std::string(event), payload = std::move(payload_json)]() mutable {
    deliver_event(std::move(event), std::move(payload));
  });
}

void GtkApp::deliver_event(std::string event, std::string payload_json) {
  EventTargets targets = router_.targets_of(event);
  if (targets.empty()) return;
  pending_events_.push_back({std::move(event), std::move(payload_json), std::move(targets)});
  if (event_batch_timer_ != 0) return;  // the batch waiting takes this one along
  const std::chrono::milliseconds delay =
      batch_delay(std::chrono::steady_clock::now() - last_event_batch_);
  if (delay.count() == 0) {
    send_event_batch();
    return;
  }
  event_batch_timer_ = g_timeout_add(
      static_cast<guint>(delay.count()),
      [](gpointer self) {
        auto* app = static_cast<GtkApp*>(self);
        app->event_batch_timer_ = 0;
        app->send_event_batch();
        return G_SOURCE_REMOVE;
      },
      this);
}

void GtkApp::send_event_batch() {
  last_event_batch_ = std::chrono::steady_clock::now();
  std::vector<EventDelivery> batch;
  batch.swap(pending_events_);
  deliver_to_page(web_view(), batch);
}

void GtkApp::exit(int status) {
  post_to_main([this, status] {
    if (exit_status_) return;
    exit_status_ = status;
    quit_after_page();
  });
}

void GtkApp::quit_after_page() {
  before_quit_timer_ = g_timeout_add(
      kBeforeQuitWaitMs,
      [](gpointer self) {
        static_cast<GtkApp*>(self)->before_quit_timer_ = 0;
        if (gtk_main_level() > 0) gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      this);
  webkit_web_view_call_async_javascript_function(
      web_view(), kBeforeQuitCall, -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* web_view, GAsyncResult* result, gpointer self) {
        auto* app = static_cast<GtkApp*>(self);
        // Whatever the page answered, or failed with, it is done.
        g_autoptr(JSCValue) answer = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(web_view), result, nullptr);
        if (app->before_quit_timer_ == 0) return;  // the wait already ended
        g_source_remove(app->before_quit_timer_);
        app->before_quit_timer_ = 0;
        if (gtk_main_level() > 0) gtk_main_quit();
      },
      this);
}

void GtkApp::end_process(int status) {
  std::fflush(nullptr);
  _exit(status);
}

void GtkApp::handle_invocation(Invocation&& invocation) {
  invocation.app = this;
  const char* document = webkit_web_view_get_uri(web_view());
  bool local_content = document != nullptr && is_page_address(document);
  router_.route(
      std::move(invocation), local_content,
      [this](Invocation& call) { return handle_plugin_command(call); }, builder_.command_handler);
}

}  // namespace veldrin::host::gtk
