// The yardstick: a bare GTK window with one WebKitGTK webview and nothing of the launcher's
// host behind it (no context thread, no command table, no plug-ins, no tray, no keyring),
// which loads the same embedded page from the same scheme under the launcher's own policy:
// its web context (sandbox, cache model, data folders, scheme and its security), software
// drawing, the same navigation rule, background and window size, and the same bridge script.
// Started "like" the launcher, it also takes the launcher's engine variables from where the
// launcher takes them; "as-shipped" leaves the engine as WebKitGTK ships it. The page's calls
// are answered by a minimal handler with what the launcher answers on a first start (no saved
// session, no installation), so the page runs the same start-up checks against the same local
// web API and draws the same sign-in form. It prints the same marks as the launcher's probe,
// then ends:
//   veldrin-bare-webview like|as-shipped [sign-in|idle]
//   (no mode)  "answered <ns> <health>" once the page has had its first "launcher_health"
//   sign-in    "painted <ns>", "checked <ns>" and "answered <ns>" (the sign-in form drawn)
//   idle       stays open instead
// Calls the handler does not know are refused and named on standard error.
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "commands/health.h"
#include "common/json.h"
#include "config/app_configuration.h"
#include "config/asset_serving.h"
#include "config/embedded_assets.h"
#include "host/invocation.h"
#include "host/linux/bridge.h"
#include "host/linux/gtk_window.h"
#include "host/linux/page_context.h"
#include "marks.h"

namespace {

enum class Mode { kHealth, kSignIn, kIdle };
Mode mode = Mode::kHealth;

long long now_ns() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// What the launcher answers each of the page's first-start calls with; an unknown call is
// refused.
veldrin::host::InvokeOutcome answer_for(const std::string& name) {
  using veldrin::Json;
  static long long next_listener = 1;
  Json value;
  if (name == "launcher_health") {
    value = veldrin::commands::launcher_health();
  } else if (name == "read_auth_session") {
    value = nullptr;
  } else if (name == "get_game_installation") {
    value = {{"state", "NOT_INSTALLED"},  {"installPath", nullptr},   {"installedVersion", nullptr},
             {"executablePath", nullptr}, {"requiredBytes", nullptr}, {"availableBytes", nullptr},
             {"message", nullptr}};
  } else if (name == "plugin:event|listen") {
    value = next_listener++;
  } else if (name == "plugin:event|unlisten") {
    value = nullptr;
  } else {
    std::fprintf(stderr, "bare: no answer for the call %s\n", name.c_str());
    return {false, veldrin::to_compact_text(Json("The bare window has no such command."))};
  }
  return {true, veldrin::to_compact_text(value)};
}

WebKitUserContentManager* bridge() {
  return veldrin::host::gtk::create_bridge([](veldrin::host::Invocation&& invocation) {
    invocation.respond(answer_for(invocation.name));
  });
}

long long page_ms_to_ns(JSCValue* marks, guint index) {
  JSCValue* mark = jsc_value_object_get_property_at_index(marks, index);
  const double ms = jsc_value_to_double(mark);
  g_object_unref(mark);
  return static_cast<long long>(ms * 1e6);
}

void on_answer(GObject* web_view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(web_view),
                                                                          result, &error);
  const long long answered = now_ns();
  bool measured = false;
  if (mode == Mode::kSignIn && value != nullptr && jsc_value_is_array(value)) {
    std::printf("painted %lld\nchecked %lld\nanswered %lld\n", page_ms_to_ns(value, 0),
                page_ms_to_ns(value, 1), page_ms_to_ns(value, 2));
    measured = true;
  } else if (mode == Mode::kHealth && value != nullptr && jsc_value_is_string(value)) {
    gchar* text = jsc_value_to_string(value);
    std::printf("answered %lld %s\n", answered, text);
    g_free(text);
    measured = true;
  }
  if (error != nullptr) {
    std::fprintf(stderr, "bare: %s\n", error->message);
    g_error_free(error);
  }
  std::fflush(nullptr);
  _exit(measured ? 0 : 1);
}

void on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED || mode == Mode::kIdle) return;
  webkit_web_view_call_async_javascript_function(
      web_view, mode == Mode::kSignIn ? veldrin::bench::kSignInMarks : veldrin::bench::kHealthCall,
      -1, nullptr, nullptr, nullptr, nullptr, on_answer, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string start = argc > 1 ? argv[1] : "";
  const std::string argument = argc > 2 ? argv[2] : "";
  if (start == "like") {
    // The engine variables from where the launcher's host sets them.
    veldrin::host::gtk::choose_engine_environment();
  } else if (start != "as-shipped") {
    std::fprintf(stderr, "usage: veldrin-bare-webview like|as-shipped [sign-in|idle]\n");
    return 2;
  }
  if (argument == "sign-in") mode = Mode::kSignIn;
  if (argument == "idle") mode = Mode::kIdle;
  if (!gtk_init_check(nullptr, nullptr)) return 101;
  const veldrin::config::WindowSettings window_settings;
  WebKitWebContext* context =
      veldrin::host::gtk::create_page_context(veldrin::config::embedded_asset_set(), true);
  WebKitUserContentManager* manager = bridge();
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  auto* web_view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                   "user-content-manager", manager, "settings", settings, nullptr));
  veldrin::host::gtk::restrict_navigation(web_view);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), static_cast<gint>(window_settings.width),
                              static_cast<gint>(window_settings.height));
  gtk_widget_set_size_request(GTK_WIDGET(web_view), static_cast<gint>(window_settings.min_width),
                              static_cast<gint>(window_settings.min_height));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(web_view));
  veldrin::host::gtk::use_page_background(GTK_WINDOW(window), web_view);
  g_signal_connect(web_view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  webkit_web_view_load_uri(web_view, (std::string(veldrin::config::kPageOrigin) + "/").c_str());
  gtk_widget_show_all(window);
  gtk_main();
  return 1;
}
