#pragma once
// The launcher's answer to SIGINT and SIGTERM (Ctrl+C in the terminal that started it, a
// log-out, kill): it ends as the tray's quit would, but is never refused.

#include "host/app_handle.h"

namespace veldrin::app {

// Main thread. A running game download or repair is cancelled, and once its task has removed
// its files as on a cancel and sent its final report, the host is asked to exit with status
// 0; with none running the exit is asked at once. A started game keeps running (it has a
// session of its own), and a launcher update still downloading is abandoned with the
// process. A second signal meanwhile only asks the same again.
void quit_on_termination_signal(host::AppHandle& app);

}  // namespace veldrin::app
