#include "installation/run_leftovers.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <string>
#include <system_error>
#include <vector>

#include "filesystem/install_folder.h"
#include "filesystem/paths.h"
#include "installation/move_marker.h"
#include "installation/ownership_marker.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/process.h"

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

// "<pid>-<nanos>": the pid.
std::optional<std::uint32_t> read_pid_and_nanos(std::string_view rest) {
  std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos || !all_digits(rest.substr(dash + 1))) return std::nullopt;
  return read_pid(rest.substr(0, dash));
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

bool holds_ownership_marker(int folder) {
  std::optional<platform::FileDescriptor> file = platform::open_file_at(folder, kMarkerFileName);
  if (!file) return false;
  std::optional<std::uint64_t> size = platform::file_size(file->get());
  if (!size || *size != kMarkerContent.size()) return false;
  std::optional<std::string> content = platform::read_all(file->get());
  return content && *content == kMarkerContent;
}

bool holds_move_marker(int folder) { return read_move_marker(folder).has_value(); }

// A staging folder's name for the run of process pid, as staging_path makes it.
std::string staging_name(std::uint32_t pid) {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return std::string(kStagingFolderPrefix) + std::to_string(pid) + "-" +
         std::to_string(nanos < 0 ? 0 : nanos);
}

// The ended launchers' temporary names in the folder, in name order.
std::vector<std::pair<std::string, TemporaryName>> abandoned_names(const NamesFolder& names) {
  std::vector<std::pair<std::string, TemporaryName>> found;
  std::optional<std::vector<std::string>> listed = platform::folder_names(names.descriptor.get());
  if (!listed) return found;
  std::sort(listed->begin(), listed->end());
  for (const std::string& name : *listed) {
    std::optional<TemporaryName> read = read_temporary_name(name);
    if (read && !platform::process_is_running(read->pid)) found.emplace_back(name, *read);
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
    if (std::optional<std::uint32_t> pid = read_pid_and_nanos(rest)) {
      return TemporaryName{TemporaryKind::kDownloadFile, *pid};
    }
    return std::nullopt;
  }
  if (name.starts_with(kStagingFolderPrefix)) {
    if (std::optional<std::uint32_t> pid =
            read_pid_and_nanos(name.substr(kStagingFolderPrefix.size()))) {
      return TemporaryName{TemporaryKind::kStagingFolder, *pid};
    }
    return std::nullopt;
  }
  if (name.starts_with(kRepairBackupPrefix)) {
    if (std::optional<std::uint32_t> pid = read_pid(name.substr(kRepairBackupPrefix.size()))) {
      return TemporaryName{TemporaryKind::kRepairBackup, *pid};
    }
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
    if (!marker || !holds_interrupted_move(opened->get())) return;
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
    if (swapped_in_by && !platform::rename_no_replace_at(at, *own, at, staging_name(read.pid))) {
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
}

}  // namespace veldrin::installation
