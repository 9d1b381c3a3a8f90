#pragma once
// The transfer step of a run: the release archive streamed over HTTPS into a new download
// file, with DOWNLOADING reports at the pacer's cadence (progress_pacer.h) and the pause and
// cancel checks at each chunk boundary. Blocks the task's thread.

#include <filesystem>

#include "common/result.h"
#include "download/download_run.h"
#include "download/streamed_digest.h"

namespace veldrin::download {

inline constexpr const char* kSecureDownloadUnavailable =
    "The secure download service is unavailable.";
inline constexpr const char* kDownloadNotStarted = "The game download could not be started.";
inline constexpr const char* kDownloadServiceError = "The game download service returned an error.";
inline constexpr const char* kDownloadNotSaved = "The download could not be saved.";
inline constexpr const char* kDownloadInterrupted = "The game download was interrupted.";
inline constexpr const char* kArchiveLargerThanPublished =
    "Downloaded archive is larger than the published build.";
inline constexpr const char* kArchiveSizeMismatch =
    "Downloaded archive size does not match the published build.";

// Fetches the release's address into file, which is created anew (an existing file fails
// with "The download could not be saved."). file_created tells the caller whether this run
// made the file, so only then is it removed. Each chunk goes to digest once it is written, so
// the digest is that of the file's bytes. Succeeds when exactly the published size was
// written and flushed. Fails with the sentences above, "INSTALL_CANCELLED" or
// "Download manager is unavailable.".
Status download_archive(const DownloadRun& run, const std::filesystem::path& file,
                        bool& file_created, StreamedDigest& digest);

}  // namespace veldrin::download
