/*
 * Implements the builder setters as plain stores into AppBuilder and hands the finished builder to
 * the GTK host. A later call replaces the setup hook or command handler, while plug-ins and
 * window-event handlers accumulate in call order.
 */
#include "host/app_builder.h"

#include <gtk/gtk.h>
#include <utility>

#include "host/linux/gtk_app.h"

namespace veldrin::host {

AppBuilder create_app_builder() { return AppBuilder{}; }

void register_plugin(AppBuilder& builder, Plugin plugin) { builder.plugins.push_back(plugin); }

void set_setup_hook(AppBuilder& builder, SetupHook hook) { builder.setup = std::move(hook); }

void add_window_event_handler(AppBuilder& builder, WindowEventHandler handler) {
  builder.window_event_handlers.push_back(std::move(handler));
}

void set_command_handler(AppBuilder& builder, CommandHandler handler) {
  builder.command_handler = std::move(handler);
}

Status run_app(AppBuilder builder, config::ApplicationContext context) {
  Result<gtk::GtkApp*> app = gtk::GtkApp::launch(std::move(builder), std::move(context));
  if (!app) return fail(app.error());
  // Blocks until the loop quits; the recorded exit status, or 0 when none was set, then ends the
  // process.
  gtk_main();
  (*app)->end_process((*app)->exit_status().value_or(0));
}

}  // namespace veldrin::host
