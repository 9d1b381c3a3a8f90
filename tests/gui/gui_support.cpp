#include "gui_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "config/embedded_assets.h"
#include "launcher/run.h"
#include "support/processes.h"

namespace veldrin::testing {

bool desktop_available() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

host::gtk::GtkApp* launch_test_app() {
  // The launcher's own set-up, without the tray: these tests look at the window and the page,
  // and a hidden window is brought back by the test itself.
  host::AppBuilder builder = launcher::make_launcher_builder(false);
  builder.setup = nullptr;
  builder.can_hide_to_tray = [] { return true; };

  auto launched = host::gtk::GtkApp::launch(
      std::move(builder), config::build_app_context(config::embedded_asset_set()));
  if (!launched) return nullptr;
  host::gtk::GtkApp* app = *launched;
  run_until([&] { return !webkit_web_view_is_loading(app->web_view()); });
  return app;
}

bool run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // Wakes the loop now and then, so the deadline is seen without other events.
  guint tick = g_timeout_add(
      20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  // The answer that ended the wait: asked once more, a condition that has just changed again
  // would say otherwise.
  bool reached = done();
  while (!reached && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, TRUE);
    reached = done();
  }
  g_source_remove(tick);
  return reached;
}

void run_for(std::chrono::milliseconds duration) {
  run_until([] { return false; }, duration);
}

GtkWidget* open_file_chooser() {
  GtkWidget* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    auto* widget = GTK_WIDGET(item->data);
    if (GTK_IS_FILE_CHOOSER_DIALOG(widget) && gtk_widget_get_visible(widget)) found = widget;
  }
  g_list_free(toplevels);
  return found;
}

std::vector<std::string> descendants_running(const std::string& program) {
  std::vector<std::string> found;
  for (const testing::ProcessEntry& process : testing::descendants(getpid())) {
    // By the program's path: the kernel's short name cuts WebKitWebProcess to 15 characters.
    std::ifstream cmdline("/proc/" + std::to_string(process.pid) + "/cmdline");
    std::string argument0;
    std::getline(cmdline, argument0, '\0');
    if (std::filesystem::path(argument0).filename() == program) {
      found.push_back(std::to_string(process.pid));
    }
  }
  return found;
}

namespace {

struct Evaluation {
  bool finished = false;
  std::optional<Json> result;
};

void on_evaluated(GObject* web_view, GAsyncResult* result, gpointer data) {
  auto* evaluation = static_cast<Evaluation*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(web_view),
                                                                          result, &error);
  if (value != nullptr) {
    gchar* text = jsc_value_to_string(value);
    evaluation->result = Json::parse(text, nullptr, false);
    g_free(text);
    g_object_unref(value);
  } else {
    ADD_FAILURE() << "script failed: " << (error != nullptr ? error->message : "?");
    if (error != nullptr) g_error_free(error);
  }
  evaluation->finished = true;
}

}  // namespace

std::optional<Json> evaluate(host::gtk::GtkApp& app, const std::string& body) {
  std::string function = "const result = await (async () => {" + body +
                         "})(); return JSON.stringify(result === undefined ? null : result);";
  auto evaluation = std::make_shared<Evaluation>();
  // The shared block outlives a timed-out evaluation whose answer comes late.
  auto* keep = new std::shared_ptr<Evaluation>(evaluation);
  webkit_web_view_call_async_javascript_function(
      app.web_view(), function.c_str(), static_cast<gssize>(function.size()), nullptr, nullptr,
      nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* held = static_cast<std::shared_ptr<Evaluation>*>(data);
        on_evaluated(source, result, held->get());
        delete held;
      },
      keep);
  if (!run_until([&] { return evaluation->finished; })) return std::nullopt;
  return evaluation->result;
}

}  // namespace veldrin::testing

// Under LeakSanitizer (the asan preset): allocations the toolkit, the font library and the
// web engine keep until the process ends. Their stacks stop inside those libraries.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\n"
         "leak:libgtk-3.so\n"
         "leak:libgdk-3.so\n"
         "leak:libjavascriptcoregtk-4.1.so\n"
         "leak:libwebkit2gtk-4.1.so\n";
}
