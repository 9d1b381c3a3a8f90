#pragma once
// The folder of one installation attempt and the files in it. The system's temporary folder
// is shared with other users, so the folder is made new and private (mode 0700) and files in
// it are made new without following links.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "common/result.h"

namespace veldrin::updater {

// "<root>/<prefix>" followed by six random characters of A-Z, a-z and 0-9, created afresh.
// Fails ("The update folder could not be created.", never shown) when no new name is made.
Result<std::filesystem::path> create_attempt_folder(const std::filesystem::path& root,
                                                    std::string_view prefix);

// A new file (mode 0700) holding the bytes; an existing name or a link fails. A partly
// written file is left behind on failure.
Status write_new_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// A new folder (mode 0700) unless one is already there.
Status ensure_private_folder(const std::filesystem::path& path);

}  // namespace veldrin::updater
