#pragma once
// Fatal errors: programming errors and failed start-up. They write one report to standard
// error and end the process at once with status 101.

#include <string_view>

namespace veldrin {

inline constexpr int kFatalExitStatus = 101;

[[noreturn]] void fatal_error(std::string_view message);

// Routes std::terminate (an escaped exception) to the same report and status.
void install_fatal_terminate_handler();

}  // namespace veldrin
