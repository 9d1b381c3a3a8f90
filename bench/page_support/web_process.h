#pragma once
// The launcher's web processes as /proc shows them, for the benches that measure the page:
// each WebKitWebProcess below the launcher (with the sandbox on, a grandchild: bubblewrap
// stands between).

#include <map>
#include <string>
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

// The CPU time so far of their live threads, in milliseconds by thread name (schedstat), so a
// bench can say which of them an operation kept busy. A thread that ended is not counted.
std::map<std::string, double> web_process_threads(int launcher);

}  // namespace veldrin::bench
