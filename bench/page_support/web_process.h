#pragma once
// The launcher's web processes as /proc shows them, for the benches that measure the page:
// each WebKitWebProcess below the launcher (with the sandbox on, a grandchild: bubblewrap
// stands between).

#include <vector>

namespace veldrin::bench {

// Their process ids; none while the launcher has no web process.
std::vector<int> web_processes(int launcher);

struct WebProcessCpu {
  double total_ms = 0;  // user and system time, threads that ended included (clock ticks)
  double main_ms = 0;   // the main threads' alone, from schedstat (nanoseconds)
};

// Their CPU time so far, summed.
WebProcessCpu web_process_cpu(int launcher);

}  // namespace veldrin::bench
