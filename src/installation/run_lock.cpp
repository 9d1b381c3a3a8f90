#include "installation/run_lock.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <mutex>
#include <string>

#include "platform/file.h"
#include "platform/process.h"

namespace veldrin::installation {

namespace fs = std::filesystem;

namespace {

// Decimal digits without a leading zero, within the type.
template <class Number>
std::optional<Number> read_decimal(std::string_view digits) {
  if (digits.empty() || (digits.size() > 1 && digits[0] == '0') ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  Number value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::string own_lock_name() {
  return std::string(kRunLockPrefix) + std::to_string(platform::current_process_id()) + "-" +
         std::to_string(process_start_nanos());
}

// Takes the lock of an existing lock file that no launcher holds; the file is then that
// process's to remove.
std::optional<platform::FileDescriptor> take_ended_lock(int folder, std::string_view name) {
  std::optional<platform::FileDescriptor> file = platform::open_file_at(folder, name);
  if (!file || !platform::try_lock(file->get(), platform::LockKind::kExclusive) ||
      !platform::still_named(folder, name, file->get())) {
    return std::nullopt;
  }
  return file;
}

// This process's lock files, each open (and so locked) while a run holds it.
struct HeldLocks {
  struct Held {
    std::uint64_t id;
    platform::FileDescriptor folder;
    platform::FileDescriptor lock;
    std::size_t holders;
  };
  std::mutex mutex;
  std::vector<Held> held;
  std::uint64_t next_id = 1;
};

HeldLocks& held_locks() {
  // Never destroyed: a run may still let go of its lock while the process exits.
  static HeldLocks* locks = new HeldLocks;
  return *locks;
}

void release(std::uint64_t id) {
  if (id == 0) return;
  HeldLocks& locks = held_locks();
  std::lock_guard<std::mutex> guard(locks.mutex);
  auto entry = std::find_if(locks.held.begin(), locks.held.end(),
                            [&](const HeldLocks::Held& held) { return held.id == id; });
  if (entry == locks.held.end() || --entry->holders > 0) return;
  // Removed while still locked, so no other launcher takes it for an ended one's meanwhile.
  const std::string name = own_lock_name();
  if (platform::still_named(entry->folder.get(), name, entry->lock.get())) {
    (void)platform::remove_file_at(entry->folder.get(), name);
  }
  locks.held.erase(entry);
}

// The wall clock, never below an earlier reading in this process.
std::uint64_t next_reading() {
  static std::atomic<std::uint64_t> latest{0};
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  const std::uint64_t now = nanos < 0 ? 0 : static_cast<std::uint64_t>(nanos);
  std::uint64_t seen = latest.load();
  for (;;) {
    const std::uint64_t next = std::max(seen, now);
    if (latest.compare_exchange_weak(seen, next)) return next;
  }
}

}  // namespace

std::uint64_t process_start_nanos() {
  static const std::uint64_t start = next_reading();
  return start;
}

std::uint64_t name_clock_nanos() {
  (void)process_start_nanos();  // read first, so no name is dated before it
  return next_reading();
}

std::optional<RunStart> read_run_lock_name(std::string_view name) {
  if (!name.starts_with(kRunLockPrefix)) return std::nullopt;
  name.remove_prefix(kRunLockPrefix.size());
  std::size_t dash = name.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  std::optional<std::uint32_t> pid = read_decimal<std::uint32_t>(name.substr(0, dash));
  std::optional<std::uint64_t> nanos = read_decimal<std::uint64_t>(name.substr(dash + 1));
  if (!pid || !nanos) return std::nullopt;
  return RunStart{*pid, *nanos};
}

RunLock& RunLock::operator=(RunLock&& other) noexcept {
  if (this != &other) {
    release(id_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

RunLock::~RunLock() { release(id_); }

std::optional<RunLock> take_run_lock(const fs::path& path) {
  std::optional<platform::FileDescriptor> folder = platform::open_folder(path);
  if (!folder) return std::nullopt;
  const std::string name = own_lock_name();
  HeldLocks& locks = held_locks();
  std::lock_guard<std::mutex> guard(locks.mutex);
  for (HeldLocks::Held& entry : locks.held) {
    if (platform::still_named(folder->get(), name, entry.lock.get())) {
      ++entry.holders;
      return RunLock(entry.id);
    }
  }
  // A file of this name that no one holds is an ended launcher's with the same id and start.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::optional<platform::FileDescriptor> lock =
        platform::create_file_at(folder->get(), name, 0644);
    if (!lock) {
      if (take_ended_lock(folder->get(), name)) {
        (void)platform::remove_file_at(folder->get(), name);
      }
      continue;
    }
    // Until it is locked a launcher that clears ended lock files may take it away; then the
    // name no longer leads to this file.
    if (!platform::try_lock(lock->get(), platform::LockKind::kExclusive) ||
        !platform::still_named(folder->get(), name, lock->get())) {
      continue;
    }
    const std::uint64_t id = locks.next_id++;
    locks.held.push_back({id, std::move(*folder), std::move(*lock), 1});
    return RunLock(id);
  }
  return std::nullopt;
}

std::vector<RunStart> runs_under_way(int folder) {
  std::vector<RunStart> under_way;
  std::optional<std::vector<std::string>> names = platform::folder_names(folder);
  if (!names) return under_way;
  for (const std::string& name : *names) {
    std::optional<RunStart> start = read_run_lock_name(name);
    if (!start) continue;
    std::optional<platform::FileDescriptor> file = platform::open_file_at(folder, name);
    // A lock file that cannot be tested is taken as held: nothing of its launcher is touched.
    if (!file || !platform::try_lock(file->get(), platform::LockKind::kExclusive)) {
      under_way.push_back(*start);
    }
  }
  return under_way;
}

bool run_has_ended(const std::vector<RunStart>& under_way, std::uint32_t pid, std::uint64_t nanos) {
  return std::none_of(under_way.begin(), under_way.end(), [&](const RunStart& start) {
    return start.pid == pid && start.nanos <= nanos;
  });
}

void remove_ended_run_locks(int folder) {
  std::optional<std::vector<std::string>> names = platform::folder_names(folder);
  if (!names) return;
  for (const std::string& name : *names) {
    if (!read_run_lock_name(name)) continue;
    // Removed while locked, so a launcher that has just made it sees it gone and makes another.
    if (take_ended_lock(folder, name)) (void)platform::remove_file_at(folder, name);
  }
}

}  // namespace veldrin::installation
