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
inline constexpr std::string_view kMoveMarkerHeader = "VELDRIN-MOVE-V2\n";
// Earlier builds wrote the pid alone after this header.
inline constexpr std::string_view kPidOnlyMoveMarkerHeader = "VELDRIN-MOVE-V1\n";

// The largest marker that is written and read back: 65,536 names of the longest a file
// system allows. A move of more is refused before its first entry moves.
inline constexpr std::size_t kMaxMoveMarkerBytes = std::size_t{16} << 20;

struct MoveMarker {
  std::uint32_t pid = 0;
  std::uint64_t nanos = 0;         // when it was written (name_clock_nanos); 0 in the older form
  std::vector<std::string> names;  // top-level entries the move puts in the folder
};

// The header, the pid and the nanos in decimal joined by a dash and a line feed, then each
// name followed by a NUL byte (a file name never holds one).
std::string format_move_marker(const MoveMarker& marker);

// The reverse of format_move_marker (and of the older form, with the pid alone); refuses a
// pid with leading zeros or past 32 bits, nanos past 64 bits, and a name that is empty, ".",
// "..", holds a slash, or is the marker's own name. At most kMaxMoveMarkerBytes.
std::optional<MoveMarker> parse_move_marker(std::string_view bytes);

// The marker in the open folder, when it is a regular file that parses. Nothing otherwise.
std::optional<MoveMarker> read_move_marker(int folder);

// Creates the marker naming names in the open folder (exclusively) with this process's id
// and the name clock, and flushes it and the folder before the first entry moves. False on
// failure (a marker past kMaxMoveMarkerBytes included), with no marker left.
bool write_move_marker(int folder, const std::vector<std::string>& names);

// For a move of this launcher that will go no further (its last entry could not be moved, or
// the record could not be saved), rewrites the marker in place with its time zeroed, so that
// it reads as an ended launcher's (this one's included) and the next install or repair takes
// the folder back. A marker of another process is left; a failure is ignored.
void end_own_move(const std::filesystem::path& folder);

// Removes the marker from the folder; a failure is ignored.
void remove_move_marker(const std::filesystem::path& folder);

// Whether the open folder holds only what an ended launcher's interrupted move put there: a
// readable marker of a launcher that has ended (run_lock.h; its lock file is looked for in
// names_folder, the open folder holding the folder's temporary names), and besides it only
// regular files and folders (no links) that it names, and the ownership marker, which that
// launcher wrote when the move was done but its record could not be saved.
bool holds_interrupted_move(int folder, int names_folder);

// Empties a folder that holds an interrupted move: removes the entries its marker names and
// the ownership marker, then the marker. False when the folder holds no interrupted move
// (nothing is removed then) or an entry could not be removed.
bool clear_interrupted_move(const std::filesystem::path& folder);

// Whether the folder holds an interrupted move, looked at as clear_interrupted_move does.
bool holds_interrupted_move(const std::filesystem::path& folder);

}  // namespace veldrin::installation
