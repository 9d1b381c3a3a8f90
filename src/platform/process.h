#pragma once
// Starting the game and waiting for it to end.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace veldrin::platform {

// The launcher's own process id.
std::uint32_t current_process_id();

// Starts the program with no arguments in the working folder, with the environment the
// launcher was given (started_program_environment) and its standard streams. On Linux no
// other descriptor is passed on, the signal mask and signal dispositions are the defaults,
// and the game leads a session of its own, so that it outlives the launcher's terminal and
// process group; on Windows the command line is the quoted program path alone and the
// handles the launcher marked inheritable pass, as the system does by default. Gives the
// process id, or nothing when the program could not be started (nothing is left running
// then).
std::optional<std::uint32_t> spawn_game_process(const std::filesystem::path& program,
                                                const std::filesystem::path& working_folder);

// How a waited-for child ended.
struct ProcessExit {
  bool waited = false;    // false: the wait itself failed
  std::int32_t code = 0;  // exit status, or the negative signal number when killed
};

// Blocks without a time limit until the child ends and reaps it (on Windows: closes the
// handle kept since the start). Call once per child started by spawn_game_process.
ProcessExit wait_for_process(std::uint32_t pid);

}  // namespace veldrin::platform
