#pragma once
// The engine variables the launcher sets before its first window, taken from the one place the
// launcher takes them, so that its probe and the like bare window start the engine alike.

#include "launcher/run.h"

namespace veldrin::bench {

inline void use_launcher_engine_environment() { launcher::choose_engine_environment(); }

}  // namespace veldrin::bench
