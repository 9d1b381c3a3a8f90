// The yardstick: a bare GTK window with a default WebKitGTK webview that loads the same
// embedded page from the same scheme, and prints "answered <ns>", the wall-clock time once a
// script has run in the loaded page, then ends. As argument, "paint": the time instead of the
// page's first contentful paint; "idle": stays open instead of ending; "sandbox" (beside the
// others): the web process confined as the launcher confines it.
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "config/asset_serving.h"
#include "config/embedded_assets.h"

namespace {

long long now_ns() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  std::string uri = webkit_uri_scheme_request_get_uri(request);
  std::string path = uri.substr(std::string(veldrin::config::kPageOrigin).size());
  auto served = veldrin::config::serve_asset_request(veldrin::config::embedded_asset_set(),
                                                     path.empty() ? "/" : path);
  GBytes* body = g_bytes_new(served.body.data(), served.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(served.body.size()));
  webkit_uri_scheme_response_set_content_type(response, served.mime_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : served.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
}

bool stay_idle = false;
bool first_paint = false;

// The engine's first-contentful-paint mark, as wall-clock milliseconds.
constexpr const char* kFirstPaint = R"(
const entry = await new Promise((done) => {
  new PerformanceObserver((list, observer) => {
    observer.disconnect();
    done(list.getEntries()[0]);
  }).observe({type: 'paint', buffered: true});
});
return performance.timeOrigin + entry.startTime;
)";

void on_answer(GObject* web_view, GAsyncResult* result, gpointer) {
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(web_view),
                                                                          result, nullptr);
  long long answered = now_ns();
  if (first_paint && value != nullptr) {
    answered = static_cast<long long>(jsc_value_to_double(value) * 1e6);
  }
  std::printf("answered %lld\n", answered);
  std::fflush(stdout);
  if (!stay_idle) _exit(value != nullptr ? 0 : 1);
}

void on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  webkit_web_view_call_async_javascript_function(
      web_view, first_paint ? kFirstPaint : "return await Promise.resolve(1);", -1, nullptr,
      nullptr, nullptr, nullptr, on_answer, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  bool sandbox = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    stay_idle = stay_idle || argument == "idle";
    first_paint = first_paint || argument == "paint";
    sandbox = sandbox || argument == "sandbox";
  }
  gtk_init(nullptr, nullptr);
  WebKitWebContext* context = webkit_web_context_get_default();
  if (sandbox) webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_register_uri_scheme(context, "veldrin", serve, nullptr, nullptr);
  // As the launcher does, or the page's module script would not load from the scheme.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "veldrin");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "veldrin");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
  GtkWidget* web_view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), web_view);
  g_signal_connect(web_view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(web_view), "veldrin://localhost/");
  gtk_widget_show_all(window);
  gtk_main();
  return 1;
}
