#pragma once
// The processes /proc lists, for the tests and benchmarks that look for what a program started
// (its web processes below the sandbox, a process group that must end, a tree's memory).

#include <string>
#include <vector>

namespace veldrin::testing {

struct ProcessEntry {
  int pid = 0;
  int parent = 0;
  int group = 0;
  char state = 0;    // 'Z' for a zombie
  std::string name;  // the kernel's short name (comm), at most 15 characters
};

// Every process listed now; one that ends while it is read is left out.
std::vector<ProcessEntry> list_processes();

// The processes below root by parent links, root itself not included; a parent comes before
// its own children.
std::vector<ProcessEntry> descendants(int root);

}  // namespace veldrin::testing
