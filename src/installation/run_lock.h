#pragma once
// Telling a launcher that has ended from one still at work, by something that a process id
// cannot give: an id comes back, to the next launcher of a sandbox with a process namespace
// of its own (the same small id at every start) and, after a restart, to any process. While a
// run makes or uses temporary names in a folder, its launcher holds a lock file
// ".veldrin-run-<pid>-<start>" there; <start> is the launcher's first reading of the name
// clock, so it is at or before every name the launcher makes. A name or marker that pid made
// at time t belongs to a run under way only while a lock file of that pid with a start at or
// before t is held (what an earlier run of a launcher left while the same launcher runs again
// counts as under way too: a failed run keeps its names until another launcher takes them
// back). Any thread; blocking file work.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace veldrin::installation {

inline constexpr std::string_view kRunLockPrefix = ".veldrin-run-";

// Nanoseconds of the wall clock since the Unix epoch (0 before it), never below an earlier
// reading in this process, so a clock set back cannot date a name before its launcher's lock.
std::uint64_t name_clock_nanos();

// This process's first reading of name_clock_nanos.
std::uint64_t process_start_nanos();

struct RunStart {
  std::uint32_t pid = 0;
  std::uint64_t nanos = 0;
};

// A lock file's name read back: the pid and the start, in decimal, the pid without leading
// zeros within 32 bits, the start within 64.
std::optional<RunStart> read_run_lock_name(std::string_view name);

// This process's lock file in a folder, held while one of these lives; the last one of the
// process for that folder removes the file and lets go of the lock. Move-only.
class RunLock {
 public:
  explicit RunLock(std::uint64_t id) : id_(id) {}
  RunLock(RunLock&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  RunLock& operator=(RunLock&& other) noexcept;
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  ~RunLock();

 private:
  std::uint64_t id_;
};

// Makes and locks this process's lock file in the folder, or holds the one it already has
// there once more. Nothing when it cannot be made: the run must make no temporary name there
// then.
std::optional<RunLock> take_run_lock(const std::filesystem::path& folder);

// The launchers whose lock file in the open folder is held now.
std::vector<RunStart> runs_under_way(int folder);

// Whether a name or marker that pid made at nanos was made by none of those launchers.
bool run_has_ended(const std::vector<RunStart>& under_way, std::uint32_t pid, std::uint64_t nanos);

// Removes the lock files in the open folder that no launcher holds.
void remove_ended_run_locks(int folder);

}  // namespace veldrin::installation
