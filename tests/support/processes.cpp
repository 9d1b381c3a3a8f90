/*
 * Reads /proc into ProcessEntry records and walks parent links from a root to collect a process
 * tree. list_processes takes one snapshot of every numeric /proc entry. descendants filters that
 * single snapshot, so all the processes it returns were seen in the same pass.
 */
#include "support/processes.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace veldrin::testing {

std::vector<ProcessEntry> list_processes() {
  std::vector<ProcessEntry> processes;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    // Only all-digit names are processes; entries such as "self" are skipped.
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // A process that ended after the folder was listed has no readable stat, so it is left out.
    if (!std::getline(stat, line)) continue;
    // "pid (name) state ppid pgrp ...": the name may hold spaces and parentheses itself.
    const std::size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    ProcessEntry process;
    process.pid = std::stoi(pid);
    process.name = line.substr(open + 1, close - open - 1);
    // State, parent and group follow the last ')'; an entry without all three is dropped.
    if (std::sscanf(line.c_str() + close + 1, " %c %d %d", &process.state, &process.parent,
                    &process.group) == 3) {
      processes.push_back(std::move(process));
    }
  }
  return processes;
}

std::vector<ProcessEntry> descendants(int root) {
  const std::vector<ProcessEntry> all = list_processes();
  std::vector<ProcessEntry> found;
  std::vector<int> parents{root};
  // Breadth first. Indexing is used because push_back may reallocate parents. With root 10, child
  // 11 and grandchild 12, parents grows [10] → [10,11] → [10,11,12], so 11 is found before 12.
  for (std::size_t next = 0; next < parents.size(); ++next) {
    for (const ProcessEntry& process : all) {
      if (process.parent != parents[next]) continue;
      found.push_back(process);
      parents.push_back(process.pid);
    }
  }
  return found;
}

}  // namespace veldrin::testing
