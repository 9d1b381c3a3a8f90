/*
 * Reads, writes and checks the installation record, a JSON file in the data folder holding a
 * version, an install path and an executable path relative to it. Parsing takes an object with the
 * three keys or an array of three strings in that order. It refuses duplicate top-level keys,
 * nesting that opens_past_nesting_limit rejects, a byte-order mark and NUL bytes. Saving writes
 * the marker file into the install folder before the record; find_repairable_installation later
 * needs that marker, or an interrupted move, before it treats the folder as the launcher's.
 * resolve_saved_executable canonicalises folder and executable and requires the executable to stay
 * inside the folder as a file.
 */
#include "installation/installation_record.h"

#include <array>
#include <system_error>

#include "common/json.h"
#include "filesystem/paths.h"
#include "filesystem/text_file.h"
#include "installation/move_marker.h"
#include "installation/run_leftovers.h"
#include "installation/safe_path.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace veldrin::installation {

namespace fs = std::filesystem;

namespace {

// The order is the array form's positions and the order of GameInstallMetadata's fields; seen and
// fields index by it too.
constexpr std::array<const char*, 3> kRecordKeys = {"version", "installPath", "executable"};

Result<fs::path> canonical_path(const fs::path& path) {
  std::optional<fs::path> resolved = platform::canonical_path(path);
  // Every caller replaces this text with its own sentence.
  if (!resolved) return fail("unavailable");
  return *resolved;
}

}  // namespace

fs::path installation_record_path(const fs::path& data_folder) {
  return data_folder / kRecordFileName;
}

std::optional<GameInstallMetadata> parse_installation_record(std::string_view text) {
  // The reader used here would skip a byte-order mark silently, and takes a raw NUL byte for
  // the end of its input, so "...}\0junk" would pass; neither is JSON text.
  if (text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  bool refused = false;
  std::array<int, 3> seen{};
  // The callback only flags: it returns true for every event, so the parse goes on and refused is
  // checked afterwards.
  auto watch = [&](int depth, Json::parse_event_t event, Json& parsed) {
    if (opens_past_nesting_limit(depth, event)) refused = true;
    // Depth 1 keys belong to the top-level object. Example: {"version":"1","version":"2",...}
    // counts seen[0] to 2 and is refused, rather than leaving the parser to keep one of the two
    // values.
    if (event == Json::parse_event_t::key && depth == 1) {
      for (std::size_t i = 0; i < kRecordKeys.size(); ++i) {
        if (parsed == kRecordKeys[i] && ++seen[i] > 1) refused = true;
      }
    }
    return true;
  };
  // With exceptions off, a syntax error yields a discarded value instead of throwing.
  Json value = Json::parse(text.begin(), text.end(), watch, false);
  if (refused || value.is_discarded()) return std::nullopt;
  std::array<std::string, 3> fields;
  // Array example: ["1.2","/games/Veldrin","bin/game"] gives version, installPath and executable
  // by position. In the object form, keys beyond the three are allowed and ignored.
  if (value.is_array()) {
    if (value.size() != 3) return std::nullopt;
    for (std::size_t i = 0; i < 3; ++i) {
      if (!value[i].is_string()) return std::nullopt;
      fields[i] = value[i].get<std::string>();
    }
  } else if (value.is_object()) {
    for (std::size_t i = 0; i < 3; ++i) {
      auto found = value.find(kRecordKeys[i]);
      if (found == value.end() || !found->is_string()) return std::nullopt;
      fields[i] = found->get<std::string>();
    }
  } else {
    return std::nullopt;
  }
  return GameInstallMetadata{std::move(fields[0]), std::move(fields[1]), std::move(fields[2])};
}

std::optional<std::string> serialize_installation_record(const GameInstallMetadata& record) {
  Json value = Json::object();
  value["version"] = record.version;
  value["installPath"] = record.install_path;
  value["executable"] = record.executable;
  try {
    return value.dump();
  } catch (const Json::exception&) {  // text that is not UTF-8
    return std::nullopt;
  }
}

Result<GameInstallMetadata> load_installation_record(const fs::path& data_folder) {
  std::optional<std::string> text =
      filesystem::read_text_file(installation_record_path(data_folder));
  // An unreadable and an invalid record give the same sentence here, unlike in
  // get_game_installation.
  if (!text) return fail(kNoValidInstallation);
  std::optional<GameInstallMetadata> record = parse_installation_record(*text);
  if (!record) return fail(kNoValidInstallation);
  return *record;
}

Status save_installation_record(const fs::path& data_folder, const GameInstallMetadata& record) {
  std::error_code error;
  fs::create_directories(data_folder, error);
  if (error) return fail(kRecordNotSaved);
  // The marker write comes before the record: if it fails, the old record is left untouched, and a
  // record saved here always names a folder whose marker was written.
  if (!filesystem::write_file(fs::path(record.install_path) / kMarkerFileName, kMarkerContent)) {
    return fail(kMarkerNotSaved);
  }
  std::optional<std::string> text = serialize_installation_record(record);
  if (!text || !filesystem::write_file(installation_record_path(data_folder), *text)) {
    return fail(kRecordNotSaved);
  }
  return ok();
}

Result<fs::path> resolve_saved_executable(const GameInstallMetadata& record) {
  // The relative text is checked before any file is touched.
  if (!is_safe_relative_path(record.executable)) return fail(kExecutablePathUnsafe);
  Result<fs::path> folder = canonical_path(record.install_path);
  if (!folder) return fail(kInstallationUnavailable);
  Result<fs::path> executable =
      canonical_path(filesystem::join_relative_text(*folder, record.executable));
  if (!executable) return fail(kExecutableMissing);
  // Comparing canonical paths catches links: "bin/game" that resolves to a file outside the folder
  // fails here even though its text was safe.
  if (!filesystem::path_starts_with(*executable, *folder) || !platform::path_is_file(*executable)) {
    return fail(kExecutableUnavailable);
  }
  return *executable;
}

Result<fs::path> find_repairable_installation(const fs::path& data) {
  Result<GameInstallMetadata> record = load_installation_record(data);
  if (!record) return fail(record.error());
  // Restored first, so the marker is looked for in the folder that is back at its path.
  restore_abandoned_backup(record->install_path);
  Result<fs::path> folder = canonical_path(record->install_path);
  if (!folder) return fail(kNoRepairableInstallation);
  Result<fs::path> marker = canonical_path(*folder / kMarkerFileName);
  // The marker is canonicalised too, and read only while it stays inside the folder, so a marker
  // that is a link to a file elsewhere counts as absent.
  std::optional<std::string> content = marker && filesystem::path_starts_with(*marker, *folder)
                                           ? filesystem::read_text_file(*marker)
                                           : std::nullopt;
  if (content && *content == kMarkerContent) return *folder;
  // The launcher filled it too, but a crash cut the move short before the marker was written.
  if (holds_interrupted_move(*folder)) return *folder;
  return fail(kRepairUnavailable);
}

}  // namespace veldrin::installation
