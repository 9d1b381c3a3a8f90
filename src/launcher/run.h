#pragma once
// The launcher's spine from process start to the running event loop.

#include <functional>

#include "config/app_configuration.h"
#include "host/app_builder.h"

namespace veldrin::launcher {

using ContextBuilder = std::function<config::ApplicationContext()>;

// The host set up as the launcher runs it, steps 1 to 6 of run: the three plug-ins, fresh
// DownloadManager, GameProcessManager and LauncherUpdater, the tray as set-up hook, the close
// rule and the dispatcher; besides them the quit on SIGINT and SIGTERM and where the folder
// dialog opens. The start-up benchmark builds the same host.
host::AppBuilder make_launcher_builder(bool automation);

// Sets up the host (plug-ins, the three managed state objects, the tray hook, the close rule,
// the dispatcher), builds the context with build_context on its own thread and runs the
// event loop. Never returns: the process ends with the exit request's status, or 101 on a
// fatal error ("error while running Veldrin Launcher: ..." when the host cannot be built).
// automation lets WebKitWebDriver drive the window; only the automation build honours it.
[[noreturn]] void run(const ContextBuilder& build_context, bool automation = false);

}  // namespace veldrin::launcher
