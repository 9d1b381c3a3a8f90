// Memory of a process and every process below it, summed over the tree, printed as
// "<name> <value>" lines (KiB, but for processes):
//   processes           how many processes the tree holds
//   vmrss               VmRSS summed (a shared page counts once per process mapping it)
//   pss                 PSS summed (a shared page is split among all processes mapping it,
//                       inside the tree and outside)
//   private             Private_Clean + Private_Dirty summed (pages only one process maps)
//   anonymous           Anonymous summed (heap, stacks, JIT: memory no file backs)
//   distinct            resident frames mapped by the tree, each counted once; only where
//                       the frame numbers can be read (as root)
//   distinct_tree_only  of those, the frames that no process outside the tree maps
//   distinct_shared     of those, the frames that processes outside the tree map too
//   veldrin-tree-memory <pid>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "support/processes.h"

namespace {

struct Totals {
  long long vmrss = 0, pss = 0, private_kib = 0, anonymous = 0;
};

std::string proc_file(int pid, const char* name) {
  return "/proc/" + std::to_string(pid) + "/" + name;
}

// The process and every process below it.
std::vector<int> tree_of(int root) {
  std::vector<int> tree{root};
  for (const veldrin::testing::ProcessEntry& process : veldrin::testing::descendants(root)) {
    tree.push_back(process.pid);
  }
  return tree;
}

// The value in KiB of the "<field>: <n> kB" lines of a /proc file, summed.
void add_fields(const std::string& path,
                const std::vector<std::pair<std::string, long long*>>& fields) {
  std::ifstream file(path);
  std::string name;
  long long value = 0;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream row(line);
    if (!(row >> name >> value)) continue;
    for (const auto& [wanted, total] : fields) {
      if (name == wanted + ":") *total += value;
    }
  }
}

void add_rollup(int pid, Totals& totals) {
  add_fields(proc_file(pid, "status"), {{"VmRSS", &totals.vmrss}});
  add_fields(proc_file(pid, "smaps_rollup"), {{"Pss", &totals.pss},
                                              {"Private_Clean", &totals.private_kib},
                                              {"Private_Dirty", &totals.private_kib},
                                              {"Anonymous", &totals.anonymous}});
}

constexpr std::uint64_t kPresent = 1ULL << 63;
constexpr std::uint64_t kFrameMask = (1ULL << 55) - 1;

// Adds the frame of every present page of pid to frames (frame -> times the tree maps it).
// Only mappings with resident pages are read: WebKit reserves tens of GB it never touches.
// False when a present page shows no frame number, which the kernel does for non-root.
bool add_frames(int pid, std::unordered_map<std::uint64_t, std::uint32_t>& frames) {
  int pagemap = open(proc_file(pid, "pagemap").c_str(), O_RDONLY | O_CLOEXEC);
  if (pagemap < 0) return true;  // ended meanwhile
  std::ifstream smaps(proc_file(pid, "smaps"));
  const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  std::uint64_t start = 0, end = 0;
  bool readable = true;
  std::string line;
  std::vector<std::uint64_t> entries(1 << 16);
  while (std::getline(smaps, line)) {
    unsigned long long a = 0, b = 0;
    long long rss = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx ", &a, &b) == 2) {
      start = a;
      end = b;
    } else if (std::sscanf(line.c_str(), "Rss: %lld kB", &rss) == 1 && rss > 0) {
      // In slices: a mapping may span many GB of which a little is resident.
      for (std::uint64_t at = start / page; at < end / page; at += entries.size()) {
        std::size_t count = std::min<std::uint64_t>(entries.size(), end / page - at);
        ssize_t bytes = pread(pagemap, entries.data(), count * sizeof(std::uint64_t),
                              static_cast<off_t>(at * sizeof(std::uint64_t)));
        if (bytes <= 0) break;
        for (ssize_t i = 0; i < bytes / static_cast<ssize_t>(sizeof(std::uint64_t)); ++i) {
          if ((entries[i] & kPresent) == 0) continue;
          std::uint64_t frame = entries[i] & kFrameMask;
          if (frame == 0) readable = false;
          ++frames[frame];
        }
      }
    }
  }
  close(pagemap);
  return readable;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: veldrin-tree-memory <pid>\n");
    return 2;
  }
  int root = std::atoi(argv[1]);
  std::vector<int> tree = tree_of(root);
  Totals totals;
  std::unordered_map<std::uint64_t, std::uint32_t> frames;
  bool readable = true;
  for (int pid : tree) {
    add_rollup(pid, totals);
    readable = add_frames(pid, frames) && readable;
  }
  std::printf("processes %zu\nvmrss %lld\npss %lld\nprivate %lld\nanonymous %lld\n", tree.size(),
              totals.vmrss, totals.pss, totals.private_kib, totals.anonymous);

  int counts = open("/proc/kpagecount", O_RDONLY | O_CLOEXEC);
  if (!readable || counts < 0) return 0;
  // A frame is the tree's own when the kernel's count of its mappings is no more than the
  // tree's own mappings of it.
  const long long page_kib = sysconf(_SC_PAGESIZE) / 1024;
  long long tree_only = 0;
  for (const auto& [frame, mapped_here] : frames) {
    std::uint64_t mapped = 0;
    if (pread(counts, &mapped, sizeof mapped, static_cast<off_t>(frame * sizeof mapped)) ==
            sizeof mapped &&
        mapped <= mapped_here) {
      ++tree_only;
    }
  }
  close(counts);
  long long distinct = static_cast<long long>(frames.size());
  std::printf("distinct %lld\ndistinct_tree_only %lld\ndistinct_shared %lld\n", distinct * page_kib,
              tree_only * page_kib, (distinct - tree_only) * page_kib);
  return 0;
}
