#pragma once
// File-system calls whose portable forms are unsafe or missing: free space, a rename that
// never replaces, the canonical form, the mount-point test and the process umask. Any thread.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace veldrin::platform {

// Free bytes of the volume holding the path, measured on the path's nearest existing
// ancestor (the path itself when it exists): on Linux those available to unprivileged
// users, on Windows the volume's free clusters (not what a per-user quota leaves). Saturates
// at 2^64-1. Nothing when the volume cannot be queried.
std::optional<std::uint64_t> volume_free_bytes(const std::filesystem::path& path);

// Renames from to to; fails (false) when to already exists, whatever it is, instead of
// replacing it. Nothing changes on failure. Where the file system cannot rename without
// replacing, to is checked to be absent just before a plain rename: callers pass only names
// that no one else makes meanwhile.
bool rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// The system's final path of an existing file or folder, links (and junctions) resolved:
// on Windows in the final-path query's extended-length form (\\?\C:\...), so two canonical
// paths always share one form. Nothing when it does not exist or cannot be opened.
std::optional<std::filesystem::path> canonical_path(const std::filesystem::path& path);

// Whether the path names an existing regular file, links followed. Takes the canonical form
// above, which the standard library's test does not on Windows.
bool path_is_file(const std::filesystem::path& path);

// Whether the existing folder is the root of a mount (another device than its parent, a
// bind mount, or the root itself). A link in its place is never one, wherever it leads.
// Nothing when it cannot be examined.
std::optional<bool> is_mount_point(const std::filesystem::path& folder);

// The process's file-mode creation mask (0 on Windows, which has none).
unsigned current_umask();

}  // namespace veldrin::platform
