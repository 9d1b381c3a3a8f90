/*
 * Sets up and runs the launcher's host. make_launcher_builder registers plug-ins, fresh managed
 * state objects and hooks on a builder, and run builds the context before passing the builder and
 * the context to host::run_app.
 */
#include "launcher/run.h"

#include <memory>

#include "app/folder_dialog_start.h"
#include "app/termination.h"
#include "app/tray.h"
#include "app/window_commands.h"
#include "commands/dispatcher.h"
#include "common/fatal.h"
#include "download/download_manager.h"
#include "game/game_process_manager.h"
#include "host/app_builder.h"
#include "host/linux/context_thread.h"
#include "updater/launcher_updater.h"

namespace veldrin::launcher {

host::AppBuilder make_launcher_builder(bool automation) {
  host::AppBuilder builder = host::create_app_builder();
  host::register_plugin(builder, host::Plugin::kFolderDialog);
  host::register_plugin(builder, host::Plugin::kNotifications);
  host::register_plugin(builder, host::Plugin::kLauncherUpdates);

  host::register_managed_state(builder, std::make_shared<download::DownloadManager>());
  host::register_managed_state(builder, std::make_shared<game::GameProcessManager>());
  host::register_managed_state(builder, std::make_shared<updater::LauncherUpdater>());

  // The tray is built from the context's icon once the context exists, and the hook returns its
  // result to the host.
  host::set_setup_hook(builder,
                       [](host::AppHandle& app, const config::ApplicationContext& context) {
                         return app::build_tray(app, context.icon);
                       });
  host::add_window_event_handler(builder, app::handle_window_event);
  host::set_command_handler(builder, commands::dispatch_command);
  builder.can_hide_to_tray = app::tray_host_available;
  builder.on_termination_signal = app::quit_on_termination_signal;
  builder.folder_dialog_start = [] { return app::folder_dialog_start(); };
  builder.automation = automation;
  return builder;
}

void run(const ContextBuilder& build_context, bool automation) {
  host::AppBuilder builder = make_launcher_builder(automation);
  // The context is built through host::build_context_on_thread before the event loop starts, and
  // then moved into run_app with the builder.
  config::ApplicationContext context = host::build_context_on_thread(build_context);
  Status ran = host::run_app(std::move(builder), std::move(context));
  // Getting here means run_app returned instead of ending the process, so fatal_error ends it with
  // run_app's error text appended.
  fatal_error("error while running Veldrin Launcher: " + ran.error());
}

}  // namespace veldrin::launcher
