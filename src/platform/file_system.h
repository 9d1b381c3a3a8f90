#pragma once
// File-system calls whose portable forms are unsafe or missing: free space, a rename that
// never replaces, the mount-point test and the process umask. Any thread.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace veldrin::platform {

// Free bytes available to unprivileged users on the volume holding the path, measured on
// the path's nearest existing ancestor (the path itself when it exists). Saturates at
// 2^64-1. Nothing when the volume cannot be queried.
std::optional<std::uint64_t> volume_free_bytes(const std::filesystem::path& path);

// Renames from to to; fails (false) when to already exists, whatever it is, instead of
// replacing it. Nothing changes on failure. Where the file system cannot rename without
// replacing, to is checked to be absent just before a plain rename: callers pass only names
// that no one else makes meanwhile.
bool rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether the existing folder is the root of a mount (another device than its parent, a
// bind mount, or the root itself). Nothing when it cannot be examined.
std::optional<bool> is_mount_point(const std::filesystem::path& folder);

// The process's file-mode creation mask.
unsigned current_umask();

}  // namespace veldrin::platform
