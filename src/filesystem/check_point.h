#pragma once
// The points of an install or repair run after which a folder that was checked is used. A
// test sets the hook to change the file system there (a folder swapped for a link, say) and
// see that nothing is written outside; the launcher leaves it unset.

#include <filesystem>

namespace veldrin::filesystem {

enum class CheckPoint {
  kLocationChecked,   // the game folder passed its checks; the run starts next
  kRunStarted,        // the run's worker began; what ended launchers left goes next
  kBeforeStaging,     // the archive is verified; the staging folder is made next
  kBeforeExtraction,  // the staging folder exists; the archive is extracted into it next
  kFolderExtracted,   // a folder entry's folder was made below staging (the path passed)
  kBeforePublish,     // the staged files passed their checks; they are put in place next
};

// Called with the run's game folder (for kFolderExtracted the folder made) on the thread
// that reaches the point (the caller's for kLocationChecked, the run's worker for the
// others). Set it before a run starts and reset
// it after the run has ended.
inline void (*check_point_hook)(CheckPoint, const std::filesystem::path& folder) = nullptr;

inline void reach_check_point(CheckPoint point, const std::filesystem::path& folder) {
  if (check_point_hook != nullptr) check_point_hook(point, folder);
}

}  // namespace veldrin::filesystem
