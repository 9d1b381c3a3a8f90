/*
 * Finds the web processes below a launcher by their name and reads their CPU time from /proc.
 * web_process_cpu sums tick counts from stat and main-thread nanoseconds from schedstat for each
 * process. web_process_threads sums schedstat by thread name. A process that ends before it is
 * read simply adds nothing.
 */
#include "web_process.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/processes.h"

namespace veldrin::bench {

namespace {

// The text of /proc/<pid>/stat after the process name, which may hold spaces or parentheses.
bool read_stat(int pid, std::string* name, std::string* rest) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // The name runs from the first "(" to the last ")", so "7 (a) b) S 1" gives the name "a) b" and
  // the rest " S 1".
  const auto open = line.find('('), close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return false;
  *name = line.substr(open + 1, close - open - 1);
  *rest = line.substr(close + 1);
  return true;
}

}  // namespace

std::vector<int> web_processes(int launcher) {
  std::vector<int> found;
  for (const testing::ProcessEntry& process : testing::descendants(launcher)) {
    // The prefix has 15 characters, the most the kernel keeps of a command name, so the cut name
    // "WebKitWebProces" still matches.
    if (process.name.rfind("WebKitWebProces", 0) == 0) found.push_back(process.pid);
  }
  return found;
}

WebProcessCpu web_process_cpu(int launcher) {
  // With 100 ticks a second, tick_ms is 10, so a utime of 250 and an stime of 50 give 3000 ms.
  const double tick_ms = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  WebProcessCpu cpu;
  for (int pid : web_processes(launcher)) {
    std::string name, rest;
    unsigned long user = 0, system = 0;
    // After the name: state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt
    // utime stime.
    if (read_stat(pid, &name, &rest) &&
        std::sscanf(rest.c_str(), " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user,
                    &system) == 2) {
      cpu.total_ms += static_cast<double>(user + system) * tick_ms;
    }
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    double ns = 0;
    if (schedstat >> ns) cpu.main_ms += ns / 1e6;
  }
  return cpu;
}

std::map<std::string, double> web_process_threads(int launcher) {
  std::map<std::string, double> threads;
  for (int pid : web_processes(launcher)) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    // The error_code overload does not throw when the process has already ended; the loop just
    // sees no threads.
    for (const auto& entry : std::filesystem::directory_iterator(tasks, error)) {
      std::ifstream comm(entry.path() / "comm"), schedstat(entry.path() / "schedstat");
      std::string name;
      double ns = 0;
      // Threads with the same name are added together, even when they are in different processes.
      if (std::getline(comm, name) && schedstat >> ns) threads[name] += ns / 1e6;
    }
  }
  return threads;
}

}  // namespace veldrin::bench
