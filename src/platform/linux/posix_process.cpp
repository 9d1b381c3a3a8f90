#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/process.h"

namespace veldrin::platform {

namespace {

// Owns the spawn descriptions for the length of one start.
struct SpawnSetup {
  posix_spawn_file_actions_t actions{};
  posix_spawnattr_t attributes{};
  bool actions_ready = false;
  bool attributes_ready = false;

  ~SpawnSetup() {
    if (actions_ready) posix_spawn_file_actions_destroy(&actions);
    if (attributes_ready) posix_spawnattr_destroy(&attributes);
  }
};

}  // namespace

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(::getpid()); }

std::optional<std::uint32_t> spawn_game_process(const std::filesystem::path& program,
                                                const std::filesystem::path& working_folder) {
  SpawnSetup setup;
  if (posix_spawn_file_actions_init(&setup.actions) != 0) return std::nullopt;
  setup.actions_ready = true;
  if (posix_spawnattr_init(&setup.attributes) != 0) return std::nullopt;
  setup.attributes_ready = true;

  // A game started during a download must not hold its socket or its ".part" file.
  if (posix_spawn_file_actions_addchdir_np(&setup.actions, working_folder.c_str()) != 0 ||
      posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3) != 0) {
    return std::nullopt;
  }

  sigset_t empty;
  sigset_t all;
  sigemptyset(&empty);
  sigfillset(&all);
  // A session of its own (setsid in the child before the exec): a Ctrl+C or a hang-up in the
  // terminal that started the launcher reaches the launcher's process group, not the game.
  const short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID;
  if (posix_spawnattr_setsigmask(&setup.attributes, &empty) != 0 ||
      posix_spawnattr_setsigdefault(&setup.attributes, &all) != 0 ||
      posix_spawnattr_setflags(&setup.attributes, flags) != 0) {
    return std::nullopt;
  }

  std::string program_text = program.native();
  char* arguments[] = {program_text.data(), nullptr};
  std::vector<std::string> environment = started_program_environment();
  std::vector<char*> environment_entries;
  for (std::string& entry : environment) environment_entries.push_back(entry.data());
  environment_entries.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program_text.c_str(), &setup.actions, &setup.attributes, arguments,
                  environment_entries.data()) != 0) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(pid);
}

ProcessExit wait_for_process(std::uint32_t pid) {
  int status = 0;
  for (;;) {
    pid_t waited = waitpid(static_cast<pid_t>(pid), &status, 0);
    if (waited == static_cast<pid_t>(pid)) break;
    if (waited < 0 && errno == EINTR) continue;
    return {};
  }
  if (WIFEXITED(status)) return {true, WEXITSTATUS(status)};
  if (WIFSIGNALED(status)) return {true, -WTERMSIG(status)};
  return {};
}

}  // namespace veldrin::platform
