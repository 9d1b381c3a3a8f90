#pragma once
// The move marker ".veldrin-move-in-progress": written into an empty game folder before an
// install moves its staged entries in (and into the staged folder before a repair swaps it
// in), and removed once the installation is recorded. It
// names the process and every entry the move brings, so a folder that a launcher which ended
// in the middle of the move left half-filled can be told from one the launcher did not fill.
// Any thread; blocking file work.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veldrin::installation {

inline constexpr const char* kMoveMarkerFileName = ".veldrin-move-in-progress";
inline constexpr std::string_view kMoveMarkerHeader = "VELDRIN-MOVE-V1\n";

struct MoveMarker {
  std::uint32_t pid = 0;
  std::vector<std::string> names;  // top-level entries the move puts in the folder
};

// The header, the pid in decimal and a line feed, then each name followed by a NUL byte (a
// file name never holds one).
std::string format_move_marker(const MoveMarker& marker);

// The reverse of format_move_marker; refuses a pid with leading zeros or past 32 bits, and a
// name that is empty, ".", "..", holds a slash, or is the marker's own name. At most 1 MiB.
std::optional<MoveMarker> parse_move_marker(std::string_view bytes);

// The marker in the open folder, when it is a regular file that parses. Nothing otherwise.
std::optional<MoveMarker> read_move_marker(int folder);

// Creates the marker naming names in the open folder (exclusively) with this process's id,
// and flushes it and the folder before the first entry moves. False on failure, with no
// marker left.
bool write_move_marker(int folder, const std::vector<std::string>& names);

// Removes the marker from the folder; a failure is ignored.
void remove_move_marker(const std::filesystem::path& folder);

// Whether the open folder holds only what an ended launcher's interrupted move put there: a
// readable marker whose process no longer runs, and besides it only regular files and
// folders (no links) that it names.
bool holds_interrupted_move(int folder);

// Empties a folder that holds an interrupted move: removes the entries its marker names, then
// the marker. False when the folder holds no interrupted move (nothing is removed then) or
// an entry could not be removed.
bool clear_interrupted_move(const std::filesystem::path& folder);

}  // namespace veldrin::installation
