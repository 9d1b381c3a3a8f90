#include "commands/command_names.h"

#include <array>
#include <utility>

namespace veldrin::commands {

namespace {

struct Entry {
  std::string_view name;
  Command command;
};

constexpr std::array<Entry, 20> kCommands = {{
    {"launch_game", Command::kLaunchGame},
    {"desktop_show", Command::kDesktopShow},
    {"desktop_hide", Command::kDesktopHide},
    {"desktop_quit", Command::kDesktopQuit},
    {"launcher_health", Command::kLauncherHealth},
    {"desktop_minimize", Command::kDesktopMinimize},
    {"read_auth_session", Command::kReadAuthSession},
    {"start_game_repair", Command::kStartGameRepair},
    {"store_auth_session", Command::kStoreAuthSession},
    {"clear_auth_session", Command::kClearAuthSession},
    {"start_game_install", Command::kStartGameInstall},
    {"pause_game_download", Command::kPauseGameDownload},
    {"resume_game_download", Command::kResumeGameDownload},
    {"cancel_game_download", Command::kCancelGameDownload},
    {"get_game_installation", Command::kGetGameInstallation},
    {"check_launcher_update", Command::kCheckLauncherUpdate},
    {"desktop_start_dragging", Command::kDesktopStartDragging},
    {"desktop_toggle_maximize", Command::kDesktopToggleMaximize},
    {"install_launcher_update", Command::kInstallLauncherUpdate},
    {"validate_game_installation", Command::kValidateGameInstallation},
}};

// The table is ordered by length; each length's run of entries, found without searching.
struct Run {
  std::size_t first = 0;
  std::size_t count = 0;
};

constexpr std::size_t kLongest = 26;

constexpr std::array<Run, kLongest + 1> make_runs() {
  std::array<Run, kLongest + 1> runs{};
  for (std::size_t i = 0; i < kCommands.size(); ++i) {
    Run& run = runs[kCommands[i].name.size()];
    if (run.count == 0) run.first = i;
    ++run.count;
  }
  return runs;
}

constexpr std::array<Run, kLongest + 1> kRuns = make_runs();

}  // namespace

std::optional<Command> match_command(std::string_view name) {
  if (name.size() > kLongest) return std::nullopt;
  const Run run = kRuns[name.size()];
  for (std::size_t i = run.first; i < run.first + run.count; ++i) {
    if (kCommands[i].name == name) return kCommands[i].command;
  }
  return std::nullopt;
}

std::string_view command_name(Command command) {
  for (const Entry& entry : kCommands) {
    if (entry.command == command) return entry.name;
  }
  return {};
}

}  // namespace veldrin::commands
