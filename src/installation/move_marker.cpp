#include "installation/move_marker.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <system_error>

#include "filesystem/paths.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/process.h"

namespace veldrin::installation {

namespace fs = std::filesystem;

namespace {

// Far above any archive's top-level names; a larger file was not written by the launcher.
constexpr std::uint64_t kMaxMarkerBytes = 1 << 20;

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
    if (!listed.contains(name)) return false;
    if (!platform::is_folder_at(folder, name).value_or(false) &&
        !platform::open_file_at(folder, name)) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<MoveMarker> read_move_marker(int folder) {
  std::optional<platform::FileDescriptor> file =
      platform::open_file_at(folder, kMoveMarkerFileName);
  if (!file) return std::nullopt;
  std::optional<std::uint64_t> size = platform::file_size(file->get());
  if (!size || *size > kMaxMarkerBytes) return std::nullopt;
  std::optional<std::string> bytes = platform::read_all(file->get());
  if (!bytes) return std::nullopt;
  return parse_move_marker(*bytes);
}

std::string format_move_marker(const MoveMarker& marker) {
  std::string bytes(kMoveMarkerHeader);
  bytes += std::to_string(marker.pid);
  bytes += '\n';
  for (const std::string& name : marker.names) {
    bytes += name;
    bytes += '\0';
  }
  return bytes;
}

std::optional<MoveMarker> parse_move_marker(std::string_view bytes) {
  if (bytes.size() > kMaxMarkerBytes || !bytes.starts_with(kMoveMarkerHeader)) return std::nullopt;
  bytes.remove_prefix(kMoveMarkerHeader.size());
  std::size_t line_end = bytes.find('\n');
  if (line_end == std::string_view::npos) return std::nullopt;
  std::string_view digits = bytes.substr(0, line_end);
  MoveMarker marker;
  if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), marker.pid);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  bytes.remove_prefix(line_end + 1);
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
  const std::string bytes = format_move_marker({platform::current_process_id(), names});
  // On disk before any entry moves, so no crash leaves moved entries without it.
  if (platform::write_all(file->get(), bytes) && platform::sync_data(file->get()) &&
      file->close_checked() && platform::sync_all(folder)) {
    return true;
  }
  (void)platform::remove_file_at(folder, kMoveMarkerFileName);
  return false;
}

void remove_move_marker(const fs::path& folder) {
  std::optional<platform::FileDescriptor> opened = platform::open_folder(folder);
  if (opened) (void)platform::remove_file_at(opened->get(), kMoveMarkerFileName);
}

bool holds_interrupted_move(int folder) {
  std::optional<MoveMarker> marker = read_move_marker(folder);
  return marker && !platform::process_is_running(marker->pid) &&
         only_listed_entries(folder, *marker);
}

bool clear_interrupted_move(const fs::path& folder) {
  std::optional<fs::path> canonical = platform::canonical_path(folder);
  std::optional<platform::FileDescriptor> opened =
      canonical ? platform::open_folder(*canonical) : std::nullopt;
  if (!opened || !holds_interrupted_move(opened->get())) return false;
  std::optional<std::vector<std::string>> present = platform::folder_names(opened->get());
  if (!present) return false;
  for (const std::string& name : *present) {
    if (name == kMoveMarkerFileName) continue;
    if (platform::is_folder_at(opened->get(), name).value_or(false)) {
      std::optional<fs::path> entry = platform::canonical_path(*canonical / name);
      if (!entry || *entry == *canonical || !filesystem::path_starts_with(*entry, *canonical)) {
        return false;
      }
      std::error_code error;
      fs::remove_all(*entry, error);
      if (error) return false;
    } else if (!platform::remove_file_at(opened->get(), name)) {
      return false;
    }
  }
  // Last, so a clearing cut short is still recognised and finished next time.
  return platform::remove_file_at(opened->get(), kMoveMarkerFileName);
}

}  // namespace veldrin::installation
