// The launcher as it starts (same host, same set-up, same page), which prints the wall-clock
// time in nanoseconds once its page has had the first answer to "launcher_health", then ends.
#include <cstdio>
#include <ctime>

#include "app/executable/run.h"
#include "config/embedded_assets.h"
#include "host/linux/gtk_app.h"

namespace {

long long now_ns() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

void on_answer(GObject* web_view, GAsyncResult* result, gpointer app) {
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(web_view),
                                                                          result, nullptr);
  long long answered = now_ns();
  bool healthy = value != nullptr && jsc_value_is_string(value);
  if (healthy) {
    gchar* text = jsc_value_to_string(value);
    std::printf("answered %lld %s\n", answered, text);
    g_free(text);
  }
  static_cast<veldrin::host::gtk::GtkApp*>(app)->end_process(healthy ? 0 : 1);
}

void on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer app) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  const char* body =
      "return JSON.stringify(await window.__VELDRIN_HOST__.invoke('launcher_health'));";
  webkit_web_view_call_async_javascript_function(web_view, body, -1, nullptr, nullptr, nullptr,
                                                 nullptr, on_answer, app);
}

}  // namespace

int main() {
  veldrin::host::install_fatal_terminate_handler();
  veldrin::host::AppBuilder builder = veldrin::app::make_launcher_builder(false);
  auto context = veldrin::host::build_context_on_thread(
      [] { return veldrin::config::build_app_context(veldrin::config::embedded_asset_set()); });
  auto app = veldrin::host::gtk::GtkApp::launch(std::move(builder), std::move(context));
  if (!app) return 101;
  g_signal_connect((*app)->web_view(), "load-changed", G_CALLBACK(on_load_changed), *app);
  gtk_main();
  return 1;
}
