#pragma once
// Whole-file reads and in-place writes for the launcher's own small files (the record and
// the marker). Any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace veldrin::filesystem {

// The whole content of a regular file (links followed), when it can be read and is valid
// UTF-8; nothing otherwise.
std::optional<std::string> read_text_file(const std::filesystem::path& path);

// Creates or truncates the file and writes the bytes. False on any failure; the file may
// then hold part of the bytes.
bool write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace veldrin::filesystem
