#include "download/archive_download.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "common/locked.h"
#include "download/download_progress.h"
#include "download/progress_pacer.h"
#include "platform/file.h"

namespace veldrin::download {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kPausedWake{200};
// So the chunk a pause held is always reported when the run resumes.
static_assert(kPausedWake >= kProgressTimeStep);

enum class Flags { kCancelled, kPaused, kClear };

class ArchiveTransfer {
 public:
  ArchiveTransfer(const DownloadRun& run, const std::filesystem::path& file, bool& created,
                  StreamedDigest& digest)
      : run_(run), path_(file), created_(created), digest_(digest) {}

  Status run() {
    platform::HttpsRequest request;
    request.url = run_.release.download_url;
    request.trust = run_.dependencies.trust;
    // Each chunk is gathered straight into a slot of the digest's ring, written to the file
    // while it is still in the cache (a 4 MiB chunk is not, and reading it cold twice cost more
    // than the transfer itself), then handed to the digest as it is: no copy on this thread
    // beyond the client's one out of the connection. The page's cadence stays the pacer's.
    platform::HttpsCallbacks callbacks;
    callbacks.chunk_buffer = [this] { return slot_ = digest_.free_slot(); };
    callbacks.on_head = [this](const platform::HttpsHead& head) { return on_head(head); };
    callbacks.on_chunk = [this](std::span<const std::uint8_t> chunk) { return on_chunk(chunk); };
    callbacks.keep_going = [this] { return check_cancel(*run_.manager).has_value(); };

    switch (platform::https_get(request, callbacks).end) {
      case platform::HttpsEnd::kComplete:
        break;
      case platform::HttpsEnd::kUnavailable:
        return fail(kSecureDownloadUnavailable);
      case platform::HttpsEnd::kNotStarted:
        return fail(kDownloadNotStarted);
      case platform::HttpsEnd::kStopped:
        return fail(*failure_);
      case platform::HttpsEnd::kCancelled:
      case platform::HttpsEnd::kInterrupted:
      case platform::HttpsEnd::kTooSlow:
      case platform::HttpsEnd::kTooLarge:
        // A failed or abandoned body still meets the chunk-boundary check first, so a cancel
        // seen while waiting ends as a cancel.
        if (Status checked = wait_while_paused(); !checked) return checked;
        return fail(kDownloadInterrupted);
    }
    if (pacer_.holding()) report_count(Clock::now());
    // Every chunk went to the file as it came, so the close is the flush: a lost write shows
    // here at the latest.
    if (!file_ || !file_->close_checked()) return fail(kDownloadNotSaved);
    if (count_ != run_.release.size) return fail(kArchiveSizeMismatch);
    return ok();
  }

 private:
  bool on_head(const platform::HttpsHead& head) {
    if (head.status < 200 || head.status > 299) return stop(kDownloadServiceError);
    // Created anew, never an existing file or a link, and never inherited by a started game.
    std::optional<platform::ParentFolder> parent = platform::open_parent_folder(path_);
    if (parent) file_ = platform::create_file_at(parent->folder.get(), parent->name, 0666);
    if (!file_) return stop(kDownloadNotSaved);
    created_ = true;
    start_ = Clock::now();
    pacer_ = ProgressPacer(run_.release.size, start_);
    return true;
  }

  bool on_chunk(std::span<const std::uint8_t> chunk) {
    if (Status checked = wait_while_paused(); !checked) return stop(checked.error());
    if (chunk.size() > run_.release.size - count_) return stop(kArchiveLargerThanPublished);
    if (!platform::write_all(file_->get(), std::as_bytes(chunk))) return stop(kDownloadNotSaved);
    if (chunk.data() == slot_.data()) {
      digest_.add_filled(chunk.size());
    } else {
      digest_.add(chunk);  // a client that gathered it elsewhere
    }
    slot_ = {};
    count_ += chunk.size();
    if (Clock::time_point now = Clock::now(); pacer_.due(count_, now)) report_count(now);
    return true;
  }

  void report_count(Clock::time_point now) {
    std::uint64_t speed = average_speed(count_, now - start_);
    report("DOWNLOADING", speed, seconds_left(run_.release.size, count_, speed), std::nullopt);
  }

  // The chunk-boundary check: a cancel ends the transfer; a pause holds it (the connection
  // is not read meanwhile) with a PAUSED report every 200 ms.
  Status wait_while_paused() {
    for (;;) {
      Result<Flags> flags = with_lock(run_.manager->mutex, kDownloadManagerUnavailable, [&] {
        if (run_.manager->cancel_requested) return Flags::kCancelled;
        return run_.manager->paused ? Flags::kPaused : Flags::kClear;
      });
      if (!flags) return fail(flags.error());
      if (*flags == Flags::kCancelled) return fail(kInstallCancelled);
      if (*flags == Flags::kClear) return ok();
      report("PAUSED", average_speed(count_, Clock::now() - start_), std::nullopt,
             "Download paused.");
      std::this_thread::sleep_for(kPausedWake);
    }
  }

  void report(const char* state, std::uint64_t speed, std::optional<std::uint64_t> eta,
              std::optional<std::string> message) {
    emit_progress(*run_.app, {.operation = operation_text(run_.operation),
                              .state = state,
                              .bytes_downloaded = count_,
                              .total_bytes = run_.release.size,
                              .bytes_per_second = speed,
                              .eta_seconds = eta,
                              .message = std::move(message)});
  }

  bool stop(std::string sentence) {
    failure_ = std::move(sentence);
    return false;
  }

  const DownloadRun& run_;
  const std::filesystem::path& path_;
  bool& created_;
  StreamedDigest& digest_;
  std::span<std::uint8_t> slot_;  // the digest's slot lent to the client for the next chunk
  std::optional<platform::FileDescriptor> file_;
  std::uint64_t count_ = 0;
  Clock::time_point start_ = Clock::now();
  ProgressPacer pacer_{0, start_};
  std::optional<std::string> failure_;
};

}  // namespace

Status download_archive(const DownloadRun& run, const std::filesystem::path& file,
                        bool& file_created, StreamedDigest& digest) {
  return ArchiveTransfer(run, file, file_created, digest).run();
}

}  // namespace veldrin::download
