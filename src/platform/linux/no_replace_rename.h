#pragma once
// The one no-replace rename rule of the Linux forms, behind both the path and the
// folder-relative rename (file_system.h, file.h).

namespace veldrin::platform {

// renameat2 with RENAME_NOREPLACE; where the file system refuses the flag, a plain rename
// once to is seen to be absent. False when to exists or the rename fails.
bool rename_without_replacing(int from_folder, const char* from, int to_folder, const char* to);

}  // namespace veldrin::platform
