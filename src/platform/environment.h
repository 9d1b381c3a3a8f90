#pragma once
// Reading the process environment through an injectable reader, so tests can give the
// variables a component sees without changing the process's own; and the variables the
// launcher sets for itself, which the programs it starts do not inherit.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veldrin::platform {

using EnvironmentReader = std::function<std::optional<std::string>(std::string_view name)>;

// The variable through reader, or from the process environment when reader is empty.
std::optional<std::string> read_environment(const EnvironmentReader& reader, std::string_view name);

// Sets the variable in the process environment unless it is set already (then the user's
// value stays, also for the programs the launcher starts). A variable set here is the
// launcher's own: started_program_environment leaves it out. Main thread, before any other
// thread runs (the environment is not safe to change beside readers).
void set_own_environment_default(std::string_view name, std::string_view value);

// The environment a program the launcher starts (the game, an installer) gets: the one the
// launcher was given, without the variables set_own_environment_default added. Entries as
// "NAME=value", in the process environment's order. Any thread.
std::vector<std::string> started_program_environment();

}  // namespace veldrin::platform
