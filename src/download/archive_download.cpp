#include "download/archive_download.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "common/locked.h"
#include "download/download_progress.h"

namespace veldrin::download {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kPausedWake{200};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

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
    platform::HttpsCallbacks callbacks;
    callbacks.on_head = [this](const platform::HttpsHead& head) { return on_head(head); };
    callbacks.on_chunk = [this](std::span<const std::uint8_t> chunk) { return on_chunk(chunk); };
    callbacks.keep_going = [this] { return !cancel_requested(); };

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
    if (!file_) return fail(kDownloadNotSaved);
    std::FILE* file = file_.release();
    bool flushed = std::fflush(file) == 0;
    if (std::fclose(file) != 0 || !flushed) return fail(kDownloadNotSaved);
    if (count_ != run_.release.size) return fail(kArchiveSizeMismatch);
    return ok();
  }

 private:
  bool on_head(const platform::HttpsHead& head) {
    if (head.status < 200 || head.status > 299) return stop(kDownloadServiceError);
    // "x": created anew, never an existing file; "e": not inherited by a started game.
    file_.reset(std::fopen(path_.c_str(), "wbxe"));
    if (!file_) return stop(kDownloadNotSaved);
    created_ = true;
    start_ = Clock::now();
    return true;
  }

  bool on_chunk(std::span<const std::uint8_t> chunk) {
    if (Status checked = wait_while_paused(); !checked) return stop(checked.error());
    if (chunk.size() > run_.release.size - count_) return stop(kArchiveLargerThanPublished);
    if (std::fwrite(chunk.data(), 1, chunk.size(), file_.get()) != chunk.size()) {
      return stop(kDownloadNotSaved);
    }
    digest_.add(chunk);
    count_ += chunk.size();
    std::uint64_t speed = average_speed(count_, Clock::now() - start_);
    report("DOWNLOADING", speed, seconds_left(run_.release.size, count_, speed), std::nullopt);
    return true;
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

  bool cancel_requested() {
    Result<bool> cancelled = with_lock(run_.manager->mutex, kDownloadManagerUnavailable,
                                       [&] { return run_.manager->cancel_requested; });
    return !cancelled || *cancelled;
  }

  void report(std::string_view state, std::uint64_t speed, std::optional<std::uint64_t> eta,
              std::optional<std::string_view> message) {
    emit_progress(*run_.app, new_progress(run_.operation, state, count_, run_.release.size, speed,
                                          eta, message, std::nullopt));
  }

  bool stop(std::string sentence) {
    failure_ = std::move(sentence);
    return false;
  }

  const DownloadRun& run_;
  const std::filesystem::path& path_;
  bool& created_;
  StreamedDigest& digest_;
  std::unique_ptr<std::FILE, FileCloser> file_;
  std::uint64_t count_ = 0;
  Clock::time_point start_ = Clock::now();
  std::optional<std::string> failure_;
};

}  // namespace

Status download_archive(const DownloadRun& run, const std::filesystem::path& file,
                        bool& file_created, StreamedDigest& digest) {
  return ArchiveTransfer(run, file, file_created, digest).run();
}

}  // namespace veldrin::download
