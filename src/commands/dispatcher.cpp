/*
 * Turns a host invocation into one call of a command body and one answer. dispatch_command matches
 * the name. It then either runs the body at once through run_command or, for the two update
 * commands, hands the responder to the updater through start_update_command. Every body returns a
 * Result, which outcome_of turns into a success flag and compact JSON text. That text is the
 * value's JSON, null for no value or an empty optional, or the error sentence as a JSON string.
 * Managed state is fetched from the app per call as shared pointers.
 */
#include "commands/dispatcher.h"

#include <optional>
#include <type_traits>
#include <utility>

#include "app/window_commands.h"
#include "commands/arguments.h"
#include "commands/command_names.h"
#include "commands/health.h"
#include "download/activation.h"
#include "download/download_manager.h"
#include "game/game_launch.h"
#include "game/game_process_manager.h"
#include "installation/installation_queries.h"
#include "installation/remote_game_version.h"
#include "session/session_store.h"
#include "updater/launcher_updater.h"
#include "updater/update_commands.h"

namespace veldrin::commands {

namespace {

using host::Invocation;
using host::InvokeOutcome;

// Lets success_text tell std::optional results apart at compile time, so an empty one is answered
// as JSON null instead of being converted.
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
std::string success_text(const T& value) {
  if constexpr (IsOptional<T>::value) {
    return value ? to_compact_text(to_json(*value)) : "null";
  } else {
    return to_compact_text(to_json(value));
  }
}

// A failure becomes false with the error sentence written as a quoted JSON string. A successful
// Status becomes true with the text null. Any other success becomes true with success_text of the
// value.
template <class T>
InvokeOutcome outcome_of(const Result<T>& result) {
  if (!result) return {false, to_compact_text(Json(result.error()))};
  if constexpr (std::is_void_v<T>) {
    return {true, "null"};
  } else {
    return {true, success_text(*result)};
  }
}

template <class T>
void answer(Invocation& invocation, Result<T> result) {
  invocation.respond(outcome_of(result));
}

// The state is looked up from the invocation's app; the returned shared pointer keeps it alive
// while a body uses it.
template <class T>
std::shared_ptr<T> state(const Invocation& invocation) {
  return host::managed_state<T>(*invocation.app);
}

// The game is checked first, so a repair is refused with download::kCloseGameBeforeRepair while
// the game runs. A failed check is passed on as its own error.
Status start_game_repair(host::AppHandle& app,
                         const std::shared_ptr<download::DownloadManager>& downloads,
                         game::GameProcessManager& process,
                         const installation::RemoteGameVersion& game) {
  Result<bool> running = game::is_game_running(process);
  if (!running) return fail(running.error());
  if (*running) return fail(download::kCloseGameBeforeRepair);
  return download::start_repair(app, downloads, game);
}

// Runs one synchronous command. Arguments are read in the order of the command's parameters,
// so a call with several bad ones always answers with the first one's error; the body is
// then not called.
void run_command(Command command, Invocation& invocation) {
  host::AppHandle& app = *invocation.app;
  switch (command) {
    case Command::kDesktopShow:
      return answer(invocation, app::desktop_show(app));
    case Command::kDesktopHide:
      return answer(invocation, app::desktop_hide(app));
    case Command::kDesktopMinimize:
      return answer(invocation, app::desktop_minimize(app));
    case Command::kDesktopStartDragging:
      return answer(invocation, app::desktop_start_dragging(app));
    case Command::kDesktopTrayAvailable:
      return answer(invocation, app::desktop_tray_available(app));
    case Command::kDesktopToggleMaximize:
      return answer(invocation, app::desktop_toggle_maximize(app));
    case Command::kDesktopQuit:
      return answer(invocation, app::desktop_quit(app));
    case Command::kLauncherHealth:
      return answer(invocation, Result<Json>(launcher_health()));
    case Command::kReadAuthSession:
      return answer(invocation, session::read_auth_session());
    case Command::kStoreAuthSession: {
      // A session argument that cannot be read is answered as a failed Status, whose text is the
      // framed argument error.
      auto stored = read_argument(invocation, "session", session::read_session_argument);
      if (!stored) return answer(invocation, Status(fail(stored.error())));
      return answer(invocation, session::store_auth_session(*stored));
    }
    case Command::kClearAuthSession:
      return answer(invocation, session::clear_auth_session());
    case Command::kGetGameInstallation:
      return answer(invocation, installation::get_game_installation());
    case Command::kValidateGameInstallation:
      return answer(invocation, Result<installation::GameInstallationValidation>(
                                    installation::validate_game_installation()));
    case Command::kStartGameInstall: {
      // The manager is fetched before any argument is read. installPath is read before game, so a
      // call where both are bad answers with installPath's error.
      auto manager = state<download::DownloadManager>(invocation);
      auto install_path = string_argument(invocation, "installPath");
      if (!install_path) return answer(invocation, Status(fail(install_path.error())));
      auto game = read_argument(invocation, "game", installation::read_game_argument);
      if (!game) return answer(invocation, Status(fail(game.error())));
      return answer(invocation, download::start_install(app, manager, *install_path, *game));
    }
    case Command::kStartGameRepair: {
      // Both states are fetched before the game argument is read. The repair starts only after
      // start_game_repair has found the game not running.
      auto downloads = state<download::DownloadManager>(invocation);
      auto process = state<game::GameProcessManager>(invocation);
      auto game = read_argument(invocation, "game", installation::read_game_argument);
      if (!game) return answer(invocation, Status(fail(game.error())));
      return answer(invocation, start_game_repair(app, downloads, *process, *game));
    }
    case Command::kPauseGameDownload:
      return answer(invocation,
                    download::pause_download(*state<download::DownloadManager>(invocation)));
    case Command::kResumeGameDownload:
      return answer(invocation,
                    download::resume_download(*state<download::DownloadManager>(invocation)));
    case Command::kCancelGameDownload:
      return answer(invocation,
                    download::cancel_download(*state<download::DownloadManager>(invocation)));
    case Command::kLaunchGame:
      return answer(invocation,
                    game::launch_game(app, state<game::GameProcessManager>(invocation)));
    case Command::kCheckLauncherUpdate:
    case Command::kInstallLauncherUpdate:
    // Nothing is answered here. dispatch_command sends the update commands to
    // start_update_command, and match_command never yields kCount.
    case Command::kCount:
      break;  // run as tasks; kCount names no command
  }
}

// The two update commands are answered from their background task, or at once when they are
// refused; a check asked for while one runs is answered with that one's outcome. The
// invocation itself is released here: only its responder is kept.
void start_update_command(Command command, Invocation&& invocation) {
  host::AppHandle& app = *invocation.app;
  auto updater = state<updater::LauncherUpdater>(invocation);
  // Each callback holds its own copy of the responder, so the answer can be sent after this
  // function has returned.
  auto respond = std::move(invocation.respond);
  if (command == Command::kCheckLauncherUpdate) {
    updater::start_update_check(updater,
                                [respond](const Result<updater::LauncherUpdateCheck>& outcome) {
                                  respond(outcome_of(outcome));
                                });
  } else {
    updater::start_update_install(
        app, updater, [respond](const Status& outcome) { respond(outcome_of(outcome)); });
  }
}

}  // namespace

bool dispatch_command(Invocation&& invocation) {
  std::optional<Command> command = match_command(invocation.name);
  if (!command) return false;
  // Only check_launcher_update and install_launcher_update take this branch. The invocation is
  // moved so that start_update_command can take its responder.
  if (runs_as_task(*command)) {
    start_update_command(*command, std::move(invocation));
  } else {
    run_command(*command, invocation);
  }
  return true;
}

}  // namespace veldrin::commands
