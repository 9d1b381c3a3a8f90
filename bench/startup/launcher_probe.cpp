// The launcher as it starts (same host, same set-up, same page), which prints the wall-clock
// time in nanoseconds of a start-up mark, then ends:
//   (no argument)  "answered <ns> <health>" once the page has had its first "launcher_health"
//   sign-in        "painted <ns>" at the page's first contentful paint (the checklist),
//                  "checked <ns>" once the checklist is drawn complete, then "answered <ns>"
//                  once the sign-in form is drawn (needs a build with the web API's address,
//                  the API running and no saved session)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/fatal.h"
#include "config/embedded_assets.h"
#include "host/linux/context_thread.h"
#include "host/linux/gtk_app.h"
#include "launcher/run.h"
#include "marks.h"

namespace {

bool sign_in_mode = false;

long long now_ns() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

long long page_ms_to_ns(JSCValue* marks, guint index) {
  JSCValue* mark = jsc_value_object_get_property_at_index(marks, index);
  const double ms = jsc_value_to_double(mark);
  g_object_unref(mark);
  return static_cast<long long>(ms * 1e6);
}

void on_answer(GObject* web_view, GAsyncResult* result, gpointer app) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(web_view),
                                                                          result, &error);
  const long long answered = now_ns();
  bool measured = false;
  if (sign_in_mode && value != nullptr && jsc_value_is_array(value)) {
    std::printf("painted %lld\nchecked %lld\nanswered %lld\n", page_ms_to_ns(value, 0),
                page_ms_to_ns(value, 1), page_ms_to_ns(value, 2));
    measured = true;
  } else if (!sign_in_mode && value != nullptr && jsc_value_is_string(value)) {
    gchar* text = jsc_value_to_string(value);
    std::printf("answered %lld %s\n", answered, text);
    g_free(text);
    measured = true;
  }
  if (error != nullptr) {
    std::fprintf(stderr, "probe: %s\n", error->message);
    g_error_free(error);
  }
  if (value != nullptr) g_object_unref(value);
  std::fflush(stdout);
  static_cast<veldrin::host::gtk::GtkApp*>(app)->end_process(measured ? 0 : 1);
}

void on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer app) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  webkit_web_view_call_async_javascript_function(
      web_view, sign_in_mode ? veldrin::bench::kSignInMarks : veldrin::bench::kHealthCall, -1,
      nullptr, nullptr, nullptr, nullptr, on_answer, app);
}

}  // namespace

int main(int argc, char** argv) {
  sign_in_mode = argc > 1 && std::strcmp(argv[1], "sign-in") == 0;
  veldrin::install_fatal_terminate_handler();
  veldrin::host::AppBuilder builder = veldrin::launcher::make_launcher_builder(false);
  auto context = veldrin::host::build_context_on_thread(
      [] { return veldrin::config::build_app_context(veldrin::config::embedded_asset_set()); });
  auto app = veldrin::host::gtk::GtkApp::launch(std::move(builder), std::move(context));
  if (!app) return 101;
  g_signal_connect((*app)->web_view(), "load-changed", G_CALLBACK(on_load_changed), *app);
  // A checklist that never ends must not hang the benchmark.
  g_timeout_add_seconds(
      60,
      [](gpointer app) -> gboolean {
        std::fprintf(stderr, "probe: no answer within 60 s\n");
        static_cast<veldrin::host::gtk::GtkApp*>(app)->end_process(1);
        return G_SOURCE_REMOVE;
      },
      *app);
  gtk_main();
  return 1;
}
