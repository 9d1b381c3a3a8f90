#pragma once
// Setting up the application host and running it: plug-ins in order, managed state by type,
// the set-up hook, the window-event handlers and the command handler, then the event loop on
// the main thread. No GTK type appears here; the GTK host lives in host/linux.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/result.h"
#include "config/app_configuration.h"
#include "host/app_handle.h"
#include "host/invocation.h"
#include "host/managed_states.h"

namespace veldrin::host {

// The host's plug-ins. Each one makes the page commands of its module answerable.
enum class Plugin { kFolderDialog, kNotifications, kLauncherUpdates };

enum class WindowEventKind { kCloseRequested };

// One event of a window, as handed to the window-event handlers.
struct WindowEvent {
  WindowEventKind kind = WindowEventKind::kCloseRequested;
  bool close_prevented = false;
  // A pending close request then does not close the window.
  void prevent_close() { close_prevented = true; }
};

// Called once on the main thread when the window "main" exists; an error is fatal.
using SetupHook = std::function<Status(AppHandle&, const config::ApplicationContext&)>;
// Called on the main thread for every event of every window.
using WindowEventHandler = std::function<void(AppHandle&, Window&, WindowEvent&)>;
// Called on the main thread for each SIGINT or SIGTERM (Ctrl+C in the terminal that started
// the launcher, a log-out, kill).
using TerminationHandler = std::function<void(AppHandle&)>;
// Called on the main thread for each page invocation of a command that is not the host's or
// a plug-in's own. False: not handled, the host answers "Command <name> not found".
using CommandHandler = std::function<bool(Invocation&&)>;

struct AppBuilder {
  std::vector<Plugin> plugins;
  ManagedStates states;
  SetupHook setup;
  std::vector<WindowEventHandler> window_event_handlers;
  CommandHandler command_handler;
  // Whether a hidden window can be brought back (a tray host is present); default yes.
  std::function<bool()> can_hide_to_tray;
  // Without one, SIGINT and SIGTERM end the process at once, as their default does.
  TerminationHandler on_termination_signal;
  // Where the folder dialog opens when the page names no folder; nothing (or no function):
  // the user's home folder.
  std::function<std::optional<std::filesystem::path>()> folder_dialog_start;
  // Lets WebKitWebDriver drive the window; honoured only by the automation build.
  bool automation = false;
};

// A builder with the host's defaults: no plug-ins, no managed state, no handlers.
AppBuilder create_app_builder();
void register_plugin(AppBuilder& builder, Plugin plugin);
void set_setup_hook(AppBuilder& builder, SetupHook hook);
void add_window_event_handler(AppBuilder& builder, WindowEventHandler handler);
void set_command_handler(AppBuilder& builder, CommandHandler handler);

// Kept for the life of the process and handed out by type; a second object of one type is
// fatal.
template <class T>
void register_managed_state(AppBuilder& builder, std::shared_ptr<T> state) {
  builder.states.add(std::move(state));
}

// Builds the application and runs its event loop on the calling (main) thread. Returns the
// host's error only when the application cannot be built (no display). Otherwise it never
// returns: the process ends with the status of the exit request. A window that cannot be
// created or a failing set-up hook is fatal ("Failed to setup app: ...").
Status run_app(AppBuilder builder, config::ApplicationContext context);

}  // namespace veldrin::host
