#pragma once
// The 21 commands of the launcher and the exact match of a name against them.

#include <optional>
#include <string_view>

namespace veldrin::commands {

// In the command table's order: grouped by the length of the name.
enum class Command {
  kLaunchGame,
  kDesktopShow,
  kDesktopHide,
  kDesktopQuit,
  kLauncherHealth,
  kDesktopMinimize,
  kReadAuthSession,
  kStartGameRepair,
  kStoreAuthSession,
  kClearAuthSession,
  kStartGameInstall,
  kPauseGameDownload,
  kResumeGameDownload,
  kCancelGameDownload,
  kGetGameInstallation,
  kCheckLauncherUpdate,
  kDesktopStartDragging,
  kDesktopTrayAvailable,
  kDesktopToggleMaximize,
  kInstallLauncherUpdate,
  kValidateGameInstallation,
  kCount,  // not a command: the number of them
};

// Same length and same bytes, case-sensitive; nothing for any other name. Goes by length
// first, so at most three whole-name comparisons and no allocation.
std::optional<Command> match_command(std::string_view name);

std::string_view command_name(Command command);

// Whether the command runs to its end on a background task, which answers, instead of on
// the main thread within the host's delivery of the invocation.
bool runs_as_task(Command command);

}  // namespace veldrin::commands
