/*
 * Maps command names to the Command enum through one constant table. The build checks that the
 * table holds one entry per command, in the enum's order, sorted by name length. A per-length
 * index of runs, built at compile time, lets match_command compare a name only with entries of the
 * same length. command_name and runs_as_task index the table directly by the enum value.
 */
#include "commands/command_names.h"

#include <array>
#include <cstddef>

namespace veldrin::commands {

namespace {

// runs_as_task defaults to false; only the two launcher-update entries set it.
struct Entry {
  std::string_view name;
  Command command;
  bool runs_as_task = false;
};

// One entry per command, in the enum's order, so a command's entry sits at its value; the
// entries of one name length form one run.
constexpr auto kCommands = std::to_array<Entry>({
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
    {.name = "check_launcher_update",
     .command = Command::kCheckLauncherUpdate,
     .runs_as_task = true},
    {"desktop_start_dragging", Command::kDesktopStartDragging},
    {"desktop_tray_available", Command::kDesktopTrayAvailable},
    {"desktop_toggle_maximize", Command::kDesktopToggleMaximize},
    {.name = "install_launcher_update",
     .command = Command::kInstallLauncherUpdate,
     .runs_as_task = true},
    {"validate_game_installation", Command::kValidateGameInstallation},
});

// This order lets entry_of index the table by the enum value; reordering either the table or the
// enum fails the build.
constexpr bool in_enum_order() {
  for (std::size_t i = 0; i < kCommands.size(); ++i) {
    if (kCommands[i].command != static_cast<Command>(i)) return false;
  }
  return true;
}

// Non-decreasing lengths make each length's entries contiguous, which is all make_runs needs: one
// first index and a count describe each length.
constexpr bool grouped_by_length() {
  for (std::size_t i = 1; i < kCommands.size(); ++i) {
    if (kCommands[i].name.size() < kCommands[i - 1].name.size()) return false;
  }
  return true;
}

static_assert(kCommands.size() == static_cast<std::size_t>(Command::kCount),
              "one entry per command");
static_assert(in_enum_order(), "the entries follow the enum's order");
static_assert(grouped_by_length(), "the entries are grouped by name length, shortest first");

// Each length's run of entries, found without searching.
struct Run {
  std::size_t first = 0;
  std::size_t count = 0;
};

// The last entry is the longest because of the length order: validate_game_installation, 26
// characters.
constexpr std::size_t kLongest = kCommands.back().name.size();

// Example: desktop_show, desktop_hide and desktop_quit are all 12 characters long and sit at
// indexes 1 to 3, so runs[12] becomes first 1, count 3. A length with no command keeps count 0, so
// match_command's loop never runs for it.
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

// Values outside the table, such as kCount, give null here, which becomes an empty name and false.
const Entry* entry_of(Command command) {
  const auto index = static_cast<std::size_t>(command);
  return index < kCommands.size() ? &kCommands[index] : nullptr;
}

}  // namespace

std::optional<Command> match_command(std::string_view name) {
  // Longer names are rejected before kRuns is indexed, since its last slot is kLongest.
  if (name.size() > kLongest) return std::nullopt;
  const Run run = kRuns[name.size()];
  for (std::size_t i = run.first; i < run.first + run.count; ++i) {
    if (kCommands[i].name == name) return kCommands[i].command;
  }
  return std::nullopt;
}

std::string_view command_name(Command command) {
  const Entry* entry = entry_of(command);
  return entry != nullptr ? entry->name : std::string_view();
}

bool runs_as_task(Command command) {
  const Entry* entry = entry_of(command);
  return entry != nullptr && entry->runs_as_task;
}

}  // namespace veldrin::commands
