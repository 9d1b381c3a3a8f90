#pragma once
// Checks and preparation of the folder the user chose, and the folders the install run
// makes beside it. Any thread; blocking file work.

#include <filesystem>
#include <string_view>

#include "common/result.h"
#include "filesystem/temporary_names_folder.h"

namespace veldrin::filesystem {

inline constexpr const char* kInvalidInstallFolder = "Choose a valid installation folder.";
inline constexpr const char* kInstallParentUnavailable =
    "The installation folder's parent is unavailable.";
inline constexpr const char* kInstallLocationNotFolder =
    "The installation location must be a folder.";
inline constexpr const char* kInstallFolderNotCreated =
    "The installation folder could not be created.";
inline constexpr const char* kInstallFolderUnreadable = "The installation folder cannot be read.";
inline constexpr const char* kInstallFolderNotEmpty =
    "Choose an empty installation folder to avoid overwriting files.";

// An absolute path without a NUL byte, with a parent that is an existing folder, itself a
// folder (not a link to one) or missing. Gives the path as spelled (not canonical). Writes nothing.
Result<std::filesystem::path> validate_install_location(std::string_view text);

// Creates a missing folder (and missing parents); an existing one must be a readable,
// empty folder and is left unchanged.
Status prepare_install_folder(const std::filesystem::path& folder);

// Creates the staging folder's missing parents and then the folder itself, exclusively: a
// folder that already exists is not this run's and fails with "Game files could not be
// installed.".
Status create_staging_folder(const std::filesystem::path& staging);

// Gives an extracted executable (a regular file, not a link) the mode 0755 minus the umask,
// never setuid or setgid. Fails with "Game files could not be installed.".
Status make_executable(const std::filesystem::path& file);

}  // namespace veldrin::filesystem
