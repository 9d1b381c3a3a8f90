#pragma once
// Extracting a release archive into a staging folder, refusing every entry that could
// leave it and every byte beyond the budget or an entry's recorded size. Blocks the calling
// thread. On failure nothing is removed: what earlier entries wrote stays, and so may files
// created for later ones (the caller removes its staging folder); nothing is ever written
// outside the destination.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "filesystem/entry_inflate.h"
#include "filesystem/extraction_pool.h"

namespace veldrin::filesystem {

inline constexpr const char* kArchiveNotOpened = "Downloaded archive could not be opened.";
inline constexpr const char* kArchiveNotZip = "Downloaded archive is not a valid ZIP file.";
// kArchiveUnreadable (digest.h): an entry that is encrypted, uses a method other than
// stored or deflate, or cannot be opened.
inline constexpr const char* kArchiveTooLarge = "Archive is too large to install safely.";
inline constexpr const char* kArchiveOverBudget =
    "There is not enough free disk space to extract this archive.";
inline constexpr const char* kArchiveUnsafePath = "Archive contains an unsafe file path.";
inline constexpr const char* kGameFilesNotInstalled = "Game files could not be installed.";

// An entry name as a relative path that stays inside the destination: no zero byte, no
// drive, share or root prefix, and ".." never climbing above the top. Slash and backslash
// both separate. Nothing when unsafe. The text is returned unchanged.
std::optional<std::string> zip_entry_safe_name(std::string_view name);

struct ExtractionOptions {
  // Threads writing file contents beside the caller's; 0 writes each entry on the calling
  // thread before the next is looked at.
  unsigned threads = default_extraction_threads();
  // Entries up to this size (recorded and compressed) are inflated in one pass; larger ones
  // stream.
  std::size_t whole_buffer_limit = kWholeBufferLimit;
};

// Writes each entry below destination (folder entries end with a slash or backslash; every
// other entry becomes a regular file). budget caps the sum of the recorded sizes; each
// entry's copy is capped at its recorded size ("Game files could not be installed.").
// Each entry's checks run in the archive's order on the calling thread, which also creates
// its folders and files; file contents are written by the pool meanwhile. The outcome is
// the one the archive's order gives: the sentence of the first entry that fails. The
// archive is closed when this returns; the files written may not have reached the disk yet
// (flush_extracted does that). Folders are made and opened without following links, so a
// link put in place of a folder below destination is refused with that sentence instead of
// leading the writes elsewhere.
Status extract_archive(const std::filesystem::path& archive,
                       const std::filesystem::path& destination, std::uint64_t budget,
                       const ExtractionOptions& options = {});

// Everything written below destination reaches the disk: its file system is flushed once,
// which beat a data flush per file (7 s against 10 s on a 1 GB release). Run it after the
// archive is deleted, so the archive's own unwritten pages are dropped instead of written.
// A failure is "Game files could not be installed.".
Status flush_extracted(const std::filesystem::path& destination);

}  // namespace veldrin::filesystem
