#pragma once
// The engine variables the launcher's host sets before its first window, from the same place,
// so that the like bare window starts the engine as the launcher does (its probe gets them
// through the host's launch).

#include "host/linux/page_context.h"

namespace veldrin::bench {

inline void use_launcher_engine_environment() { host::gtk::choose_engine_environment(); }

}  // namespace veldrin::bench
