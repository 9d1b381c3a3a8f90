/*
 * Reads, writes, rewrites and clears the move marker that guards a game folder while entries are
 * moved into it. format_move_marker and parse_move_marker are inverses over a header, a line of
 * pid and nanos, and NUL-ended names. write_move_marker creates and flushes the marker before any
 * entry moves, end_own_move zeroes the time in this process's own marker so it reads as an ended
 * run's, and remove_move_marker drops it. holds_interrupted_move joins the marker, the run locks
 * in the temporary names folder and a scan of the folder's entries, and clear_interrupted_move
 * repeats that check before deleting anything, removing the marker last.
 */
#include "installation/move_marker.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <system_error>

#include "filesystem/install_folder.h"
#include "filesystem/paths.h"
#include "installation/ownership_marker.h"
#include "installation/run_lock.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/process.h"

namespace veldrin::installation {

namespace fs = std::filesystem;

namespace {

// A name the marker may list is a single plain component, never the marker itself, so a marker
// that lists a name can never lead clearing outside the folder or make it delete the marker early.
bool plain_component(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name != kMoveMarkerFileName;
}

// The folder's names, when they are all the marker's or names it lists, each a regular file or
// a folder of its own (a link was never put there by a move).
bool only_listed_entries(int folder, const MoveMarker& marker) {
  std::optional<std::vector<std::string>> present = platform::folder_names(folder);
  if (!present) return false;
  const std::set<std::string> listed(marker.names.begin(), marker.names.end());
  for (const std::string& name : *present) {
    if (name == kMoveMarkerFileName) continue;
    // An ownership marker the move did not list is accepted only with its exact content, which is
    // how it looks when the move finished but the record could not be saved; any other unlisted
    // name means the folder holds more than the move brought.
    if (name == kMarkerFileName && !listed.contains(name)) {
      if (!holds_ownership_marker(folder)) return false;
      continue;
    }
    if (!listed.contains(name)) return false;
    // An entry that is neither a folder nor a regular file open_file_at can open, such as a link,
    // refuses the whole folder.
    if (!platform::is_folder_at(folder, name).value_or(false) &&
        !platform::open_file_at(folder, name)) {
      return false;
    }
  }
  return true;
}

// The folder, canonical and open, with the folder that holds its temporary names.
struct MarkedFolder {
  fs::path path;
  platform::FileDescriptor folder;
  platform::FileDescriptor names;
};

// Both descriptors are needed, because the run locks that decide whether the marker's launcher has
// ended are looked for in the folder holding the temporary names.
std::optional<MarkedFolder> open_marked_folder(const fs::path& folder) {
  std::optional<fs::path> canonical = platform::canonical_path(folder);
  if (!canonical) return std::nullopt;
  std::optional<platform::FileDescriptor> opened = platform::open_folder(*canonical);
  std::optional<platform::FileDescriptor> names =
      platform::open_folder(filesystem::temporary_names_folder(*canonical));
  if (!opened || !names) return std::nullopt;
  return MarkedFolder{*canonical, std::move(*opened), std::move(*names)};
}

}  // namespace

std::optional<MoveMarker> read_move_marker(int folder) {
  std::optional<platform::FileDescriptor> file =
      platform::open_file_at(folder, kMoveMarkerFileName);
  if (!file) return std::nullopt;
  std::optional<std::uint64_t> size = platform::file_size(file->get());
  // The size is checked before reading, so an oversized file is refused without being read in
  // full.
  if (!size || *size > kMaxMoveMarkerBytes) return std::nullopt;
  std::optional<std::string> bytes = platform::read_all(file->get());
  if (!bytes) return std::nullopt;
  return parse_move_marker(*bytes);
}

// Example: pid 4321, nanos 17 and names {"bin", "game.exe"} give the V2 header, then "4321-17\n",
// then "bin\0game.exe\0".
std::string format_move_marker(const MoveMarker& marker) {
  std::string bytes(kMoveMarkerHeader);
  bytes += std::to_string(marker.pid);
  bytes += '-';
  bytes += std::to_string(marker.nanos);
  bytes += '\n';
  for (const std::string& name : marker.names) {
    bytes += name;
    bytes += '\0';
  }
  return bytes;
}

std::optional<MoveMarker> parse_move_marker(std::string_view bytes) {
  if (bytes.size() > kMaxMoveMarkerBytes) return std::nullopt;
  const bool pid_only = bytes.starts_with(kPidOnlyMoveMarkerHeader);
  if (!pid_only && !bytes.starts_with(kMoveMarkerHeader)) return std::nullopt;
  // Both headers are the same length, so removing the V2 header's size also strips a V1 header.
  bytes.remove_prefix(kMoveMarkerHeader.size());
  std::size_t line_end = bytes.find('\n');
  if (line_end == std::string_view::npos) return std::nullopt;
  std::string_view digits = bytes.substr(0, line_end);
  MoveMarker marker;
  if (!pid_only) {
    std::size_t dash = digits.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    std::string_view nanos = digits.substr(dash + 1);
    auto [nanos_end, nanos_error] =
        std::from_chars(nanos.data(), nanos.data() + nanos.size(), marker.nanos);
    // Leading zeros are accepted in the nanos, which end_own_move relies on when it overwrites
    // them with zeros; the V1 form leaves nanos at 0.
    if (nanos.empty() || nanos_error != std::errc() || nanos_end != nanos.data() + nanos.size()) {
      return std::nullopt;
    }
    digits = digits.substr(0, dash);
  }
  // "0" alone passes, but "012" is refused; from_chars also fails on a pid past 32 bits.
  if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), marker.pid);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  bytes.remove_prefix(line_end + 1);
  // Every name must end in a NUL, so a marker cut short in the middle of a name is refused;
  // nothing after the line gives a marker with no names.
  while (!bytes.empty()) {
    std::size_t name_end = bytes.find('\0');
    if (name_end == std::string_view::npos) return std::nullopt;
    std::string_view name = bytes.substr(0, name_end);
    if (!plain_component(name)) return std::nullopt;
    marker.names.emplace_back(name);
    bytes.remove_prefix(name_end + 1);
  }
  return marker;
}

bool write_move_marker(int folder, const std::vector<std::string>& names) {
  std::optional<platform::FileDescriptor> file =
      platform::create_file_at(folder, kMoveMarkerFileName, 0644);
  if (!file) return false;
  const std::string bytes =
      format_move_marker({platform::current_process_id(), name_clock_nanos(), names});
  // What could not be read back would leave a folder cut short by a crash refused for good.
  if (bytes.size() > kMaxMoveMarkerBytes) {
    (void)platform::remove_file_at(folder, kMoveMarkerFileName);
    return false;
  }
  // On disk before any entry moves, so no crash leaves moved entries without it.
  if (platform::write_all(file->get(), bytes) && platform::sync_data(file->get()) &&
      file->close_checked() && platform::sync_all(folder)) {
    return true;
  }
  (void)platform::remove_file_at(folder, kMoveMarkerFileName);
  return false;
}

void end_own_move(const fs::path& folder) {
  std::optional<platform::FileDescriptor> opened = platform::open_folder(folder);
  std::optional<platform::FileDescriptor> file =
      opened ? platform::open_file_for_update_at(opened->get(), kMoveMarkerFileName) : std::nullopt;
  std::optional<std::string> bytes = file ? platform::read_all(file->get()) : std::nullopt;
  std::optional<MoveMarker> marker = bytes ? parse_move_marker(*bytes) : std::nullopt;
  // Only this process's own V2 marker is rewritten; a V1 marker has no time to zero.
  if (!marker || marker->pid != platform::current_process_id() ||
      !bytes->starts_with(kMoveMarkerHeader)) {
    return;
  }
  // The same length, digits for digits: however much of it reaches the disk, it still reads.
  const std::size_t line_start = kMoveMarkerHeader.size();
  const std::size_t dash = bytes->find('-', line_start);
  const std::size_t line_end = bytes->find('\n', line_start);
  std::string line = bytes->substr(line_start, line_end - line_start);
  // The loop starts just past the dash, so only the nanos turn to zeros; for example "4321-17"
  // becomes "4321-00", with the pid and the length unchanged.
  for (std::size_t i = dash - line_start + 1; i < line.size(); ++i) line[i] = '0';
  std::string zeroed = *bytes;
  zeroed.replace(line_start, line.size(), line);
  std::optional<platform::FileDescriptor> rewrite =
      platform::open_file_for_update_at(opened->get(), kMoveMarkerFileName);
  // The whole marker is written back over itself, and because its length is the same, nothing past
  // it needs truncating.
  if (rewrite && platform::write_all(rewrite->get(), zeroed)) {
    (void)platform::sync_data(rewrite->get());
  }
}

void remove_move_marker(const fs::path& folder) {
  std::optional<platform::FileDescriptor> opened = platform::open_folder(folder);
  if (opened) (void)platform::remove_file_at(opened->get(), kMoveMarkerFileName);
}

bool holds_interrupted_move(int folder, int names_folder) {
  std::optional<MoveMarker> marker = read_move_marker(folder);
  // The marker must parse, its run must have ended according to the run locks, and the folder must
  // hold only listed entries.
  return marker && run_has_ended(runs_under_way(names_folder), marker->pid, marker->nanos) &&
         only_listed_entries(folder, *marker);
}

bool holds_interrupted_move(const fs::path& folder) {
  std::optional<MarkedFolder> marked = open_marked_folder(folder);
  return marked && holds_interrupted_move(marked->folder.get(), marked->names.get());
}

bool clear_interrupted_move(const fs::path& folder) {
  std::optional<MarkedFolder> marked = open_marked_folder(folder);
  // The check is made again on the folder just opened, right before anything is deleted.
  if (!marked || !holds_interrupted_move(marked->folder.get(), marked->names.get())) return false;
  const fs::path& canonical = marked->path;
  const int opened = marked->folder.get();
  std::optional<std::vector<std::string>> present = platform::folder_names(opened);
  if (!present) return false;
  for (const std::string& name : *present) {
    if (name == kMoveMarkerFileName) continue;
    if (platform::is_folder_at(opened, name).value_or(false)) {
      std::optional<fs::path> entry = platform::canonical_path(canonical / name);
      // A folder entry must resolve strictly inside the canonical folder before remove_all,
      // otherwise clearing stops and returns false with the marker kept.
      if (!entry || *entry == canonical || !filesystem::path_starts_with(*entry, canonical)) {
        return false;
      }
      std::error_code error;
      fs::remove_all(*entry, error);
      if (error) return false;
    } else if (!platform::remove_file_at(opened, name)) {
      return false;
    }
  }
  // Last, so a clearing cut short is still recognised and finished next time.
  return platform::remove_file_at(opened, kMoveMarkerFileName);
}

}  // namespace veldrin::installation
