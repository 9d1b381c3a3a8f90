#include "installation/run_leftovers.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <system_error>
#include <vector>

#include "filesystem/install_folder.h"
#include "filesystem/paths.h"
#include "installation/move_marker.h"
#include "installation/ownership_marker.h"
#include "installation/run_lock.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace veldrin::installation {

namespace fs = std::filesystem;

namespace {

bool all_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::uint32_t> read_pid(std::string_view digits) {
  if (!all_digits(digits) || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
  std::uint32_t pid = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return pid;
}

// "<pid>-<nanos>".
std::optional<TemporaryName> read_pid_and_nanos(TemporaryKind kind, std::string_view rest) {
  std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  std::string_view digits = rest.substr(dash + 1);
  std::uint64_t nanos = 0;
  if (!all_digits(digits)) return std::nullopt;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), nanos);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  std::optional<std::uint32_t> pid = read_pid(rest.substr(0, dash));
  if (!pid) return std::nullopt;
  return TemporaryName{kind, *pid, nanos};
}

// The folder that holds the temporary names of F, canonical, and opened.
struct NamesFolder {
  fs::path path;
  platform::FileDescriptor descriptor;
};

std::optional<NamesFolder> open_names_folder(const fs::path& folder) {
  std::optional<fs::path> path =
      platform::canonical_path(filesystem::temporary_names_folder(folder));
  if (!path) return std::nullopt;
  std::optional<platform::FileDescriptor> descriptor = platform::open_folder(*path);
  if (!descriptor) return std::nullopt;
  return NamesFolder{*path, std::move(*descriptor)};
}

// F's own name in the folder that holds its temporary names; nothing when they lie inside F.
std::optional<std::string> own_name(const fs::path& folder) {
  if (filesystem::temporary_names_folder(folder) == folder) return std::nullopt;
  // With a ".." in it, which name the folder has beside its temporary names is not plain.
  for (const fs::path& component : folder) {
    if (component == "..") return std::nullopt;
  }
  fs::path normal = folder.lexically_normal();
  if (!normal.has_filename()) normal = normal.parent_path();
  std::string name = normal.filename().string();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return name;
}

bool holds_move_marker(int folder) { return read_move_marker(folder).has_value(); }

// A staging folder's name for an ended run of that process id: dated at the run's own time,
// so it stays an ended run's name whoever holds that id now.
std::string staging_name(const TemporaryName& ended) {
  return std::string(kStagingFolderPrefix) + std::to_string(ended.pid) + "-" +
         std::to_string(ended.nanos);
}

// The ended launchers' temporary names in the folder, in name order.
std::vector<std::pair<std::string, TemporaryName>> abandoned_names(const NamesFolder& names) {
  std::vector<std::pair<std::string, TemporaryName>> found;
  std::optional<std::vector<std::string>> listed = platform::folder_names(names.descriptor.get());
  if (!listed) return found;
  std::sort(listed->begin(), listed->end());
  const std::vector<RunStart> under_way = runs_under_way(names.descriptor.get());
  for (const std::string& name : *listed) {
    std::optional<TemporaryName> read = read_temporary_name(name);
    if (read && run_has_ended(under_way, read->pid, read->nanos)) found.emplace_back(name, *read);
  }
  return found;
}

// A folder of its own (never a link) directly in the names folder, with all it holds.
void remove_folder_below(const NamesFolder& names, const std::string& name) {
  if (!platform::is_folder_at(names.descriptor.get(), name).value_or(false)) return;
  std::optional<fs::path> target = platform::canonical_path(names.path / name);
  if (!target || *target == names.path || !filesystem::path_starts_with(*target, names.path)) {
    return;
  }
  std::error_code ignored;
  fs::remove_all(*target, ignored);
}

}  // namespace

std::optional<TemporaryName> read_temporary_name(std::string_view name) {
  if (name.starts_with(kDownloadFilePrefix) && name.ends_with(kDownloadFileSuffix) &&
      name.size() >= kDownloadFilePrefix.size() + kDownloadFileSuffix.size()) {
    std::string_view rest = name.substr(kDownloadFilePrefix.size());
    rest.remove_suffix(kDownloadFileSuffix.size());
    return read_pid_and_nanos(TemporaryKind::kDownloadFile, rest);
  }
  if (name.starts_with(kStagingFolderPrefix)) {
    return read_pid_and_nanos(TemporaryKind::kStagingFolder,
                              name.substr(kStagingFolderPrefix.size()));
  }
  if (name.starts_with(kRepairBackupPrefix)) {
    std::string_view rest = name.substr(kRepairBackupPrefix.size());
    // Earlier builds named it by the pid alone; no lock file ever covered those.
    if (std::optional<std::uint32_t> pid = read_pid(rest)) {
      return TemporaryName{TemporaryKind::kRepairBackup, *pid, 0};
    }
    return read_pid_and_nanos(TemporaryKind::kRepairBackup, rest);
  }
  return std::nullopt;
}

void restore_abandoned_backup(const fs::path& folder) {
  if (!folder.is_absolute()) return;
  std::optional<std::string> own = own_name(folder);
  if (!own) return;
  std::optional<NamesFolder> names = open_names_folder(folder);
  if (!names) return;
  const int at = names->descriptor.get();
  const fs::path game = names->path / *own;
  std::error_code error;
  const fs::file_type type = fs::symlink_status(game, error).type();
  // Which ended repair swapped its staged folder in, when one ended before its record.
  std::optional<std::uint32_t> swapped_in_by;
  if (type != fs::file_type::not_found) {
    std::optional<platform::FileDescriptor> opened = platform::open_folder_at(at, *own);
    std::optional<MoveMarker> marker = opened ? read_move_marker(opened->get()) : std::nullopt;
    if (!marker || !holds_interrupted_move(opened->get(), at)) return;
    swapped_in_by = marker->pid;
  }
  for (const auto& [name, read] : abandoned_names(*names)) {
    if (read.kind != TemporaryKind::kRepairBackup) continue;
    if (swapped_in_by && read.pid != *swapped_in_by) continue;
    // Only a folder the launcher moved aside: a launcher-managed installation.
    std::optional<platform::FileDescriptor> backup = platform::open_folder_at(at, name);
    if (!backup || !(holds_ownership_marker(backup->get()) || holds_move_marker(backup->get()))) {
      continue;
    }
    // The swap is undone: the unrecorded folder becomes that run's staging folder again (an
    // ended launcher's, removed before the next install or repair), quick on the main thread.
    if (swapped_in_by && !platform::rename_no_replace_at(at, *own, at, staging_name(read))) {
      return;
    }
    // Never replaces: whatever took F's name meanwhile stays.
    if (platform::rename_no_replace_at(at, name, at, *own)) {
      (void)platform::sync_all(at);
      return;
    }
  }
}

void remove_abandoned_names(const fs::path& folder) {
  if (!folder.is_absolute()) return;
  std::optional<NamesFolder> names = open_names_folder(folder);
  if (!names) return;
  const int at = names->descriptor.get();
  bool superseded = false;
  if (std::optional<std::string> own = own_name(folder)) {
    std::optional<platform::FileDescriptor> game = platform::open_folder_at(at, *own);
    superseded = game && holds_ownership_marker(game->get());
  }
  for (const auto& [name, read] : abandoned_names(*names)) {
    switch (read.kind) {
      case TemporaryKind::kDownloadFile:
        // A regular file only: a link of that name is left, and so is what it leads to.
        if (platform::open_file_at(at, name)) (void)platform::remove_file_at(at, name);
        break;
      case TemporaryKind::kStagingFolder:
        remove_folder_below(*names, name);
        break;
      case TemporaryKind::kRepairBackup:
        if (superseded) remove_folder_below(*names, name);
        break;
    }
  }
  remove_ended_run_locks(at);
}

bool holds_only_abandoned_names(const fs::path& folder) {
  if (holds_interrupted_move(folder)) return true;
  if (!folder.is_absolute() || filesystem::temporary_names_folder(folder) != folder) return false;
  std::optional<NamesFolder> names = open_names_folder(folder);
  if (!names) return false;
  std::optional<std::vector<std::string>> listed = platform::folder_names(names->descriptor.get());
  if (!listed || listed->empty()) return false;
  const std::vector<RunStart> under_way = runs_under_way(names->descriptor.get());
  return std::all_of(listed->begin(), listed->end(), [&](const std::string& name) {
    std::optional<TemporaryName> read = read_temporary_name(name);
    if (read) return run_has_ended(under_way, read->pid, read->nanos);
    std::optional<RunStart> lock = read_run_lock_name(name);
    return lock && run_has_ended(under_way, lock->pid, lock->nanos);
  });
}

}  // namespace veldrin::installation
