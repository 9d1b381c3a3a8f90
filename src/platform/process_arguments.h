#pragma once
// The process's command-line arguments, kept as they were at start. The launcher reads no
// option from them; only a launcher update passes them on to the next start.

#include <string>
#include <vector>

namespace veldrin::platform {

// Main thread, once, before anything else runs.
void remember_process_arguments(int argc, char** argv);

// Empty until remembered. Read-only afterwards, so any thread may read it.
const std::vector<std::string>& process_arguments();

}  // namespace veldrin::platform
