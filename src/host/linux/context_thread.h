#pragma once
// Building the application context before the window exists, on a thread of its own.

#include <functional>

#include "config/app_configuration.h"

namespace veldrin::host {

// Runs build on a thread named for its job with an 8 MiB stack and joins it at once. A thread
// that cannot start is fatal ("unable to create thread with 8MiB stack: <error>"). A build
// that throws writes its report and one line on standard error, then ends the process with
// status 101 before anything is shown.
config::ApplicationContext build_context_on_thread(
    const std::function<config::ApplicationContext()>& build);

}  // namespace veldrin::host
