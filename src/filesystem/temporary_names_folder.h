#pragma once
// Where a run on a game folder keeps its temporary names. Apart from the install folder's
// rules so that the Windows build, which has no extraction, can find them too.

#include <filesystem>

namespace veldrin::filesystem {

// Where the temporary names of a run on folder go: its parent, or the folder itself when it
// has no parent or is a mount point (so the space check and the moves stay on one volume).
std::filesystem::path temporary_names_folder(const std::filesystem::path& folder);

}  // namespace veldrin::filesystem
