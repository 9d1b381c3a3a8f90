#pragma once
// Whole-file reads and durable replacing writes for the launcher's own small files (the
// record and the marker), through the platform's file door. Any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace veldrin::filesystem {

// The whole content of a regular file (links followed), when it can be read and is valid
// UTF-8; nothing otherwise.
std::optional<std::string> read_text_file(const std::filesystem::path& path);

// Replaces the file (or a link of that name, never followed) with one holding the bytes: they
// go to a new temporary name beside it, reach the disk, and are renamed over it, and the
// folder is flushed, all before this returns true. False on any failure; the file then holds
// its old content (or is still missing) and no temporary name is left, except when only the
// folder's flush failed (the new content is in place then). Temporary names that writers
// which ended before their rename left for this file are removed first.
bool write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace veldrin::filesystem
