#pragma once
// The GTK application: the window "main" with its webview, the bridge and the event
// listeners of the page. run_app drives it; GUI tests and the start-up benchmark reach the
// GTK objects through this header. Main thread unless said otherwise.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "host/app_builder.h"
#include "host/event_batch.h"
#include "host/invocation_router.h"
#include "host/linux/gtk_window.h"

namespace veldrin::host::gtk {

class GtkApp final : public AppHandle {
 public:
  // Opens the display, creates the window "main" with its page and runs the set-up hook;
  // the caller then runs the loop. Fails, with nothing shown, when no display can be opened.
  // A window that cannot be created or a failing hook is fatal. The app lives until the
  // process ends.
  static Result<GtkApp*> launch(AppBuilder builder, config::ApplicationContext context);

  Window* get_main_window() override { return window_.get(); }
  void emit(std::string_view event, std::string payload_json) override;  // any thread
  void exit(int status) override;                                        // any thread
  const ManagedStates& states() const override { return builder_.states; }

  GtkMainWindow& main_window() { return *window_; }
  WebKitWebView* web_view() { return window_->web_view(); }
  // The status of the first exit request, once the main loop has seen it.
  std::optional<int> exit_status() const { return exit_status_; }
  // After the loop has ended: ends the process with status, leaving the page's stored data
  // complete. Worker threads (a download, a game monitor) are not unwound.
  [[noreturn]] void end_process(int status);

  // One invocation from the page, read by the bridge.
  void handle_invocation(Invocation&& invocation);

 private:
  GtkApp(AppBuilder builder, config::ApplicationContext context);
  void create_main_window(const config::WindowSettings& settings);
  // Hands SIGINT and SIGTERM to the builder's handler, when it has one.
  void watch_signals();
  bool has_plugin(Plugin plugin) const;
  // Answers the window's and the plug-ins' own commands; false for a name it does not know.
  bool handle_plugin_command(Invocation& invocation);
  Status toggle_maximize();
  void open_folder_dialog(Invocation& invocation);
  // Queues the event for its listeners and sends the batch when event_batch.h says.
  void deliver_event(std::string event, std::string payload_json);
  void send_event_batch();
  void forget_listeners();
  // Gives the page its before-quit call, then ends the loop once it has answered or after at
  // most a second.
  void quit_after_page();

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_page_lost(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);

  AppBuilder builder_;
  config::ApplicationContext context_;
  std::unique_ptr<GtkMainWindow> window_;
  InvocationRouter router_;
  std::optional<int> exit_status_;
  guint before_quit_timer_ = 0;  // while the page has the quit's last word
  std::vector<EventDelivery> pending_events_;
  guint event_batch_timer_ = 0;  // while a batch waits for its window's end
  std::chrono::steady_clock::time_point last_event_batch_;
};

}  // namespace veldrin::host::gtk
