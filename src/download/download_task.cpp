#include "download/download_task.h"

#include <optional>
#include <string>
#include <system_error>

#include "common/ascii.h"
#include "common/locked.h"
#include "download/activation.h"
#include "download/archive_download.h"
#include "download/download_progress.h"
#include "download/streamed_digest.h"
#include "download/temporary_names.h"
#include "filesystem/archive.h"
#include "filesystem/check_point.h"
#include "filesystem/digest.h"
#include "filesystem/install_folder.h"
#include "filesystem/paths.h"
#include "installation/installation_record.h"
#include "installation/move_marker.h"
#include "installation/run_leftovers.h"
#include "installation/run_lock.h"

namespace veldrin::download {

namespace fs = std::filesystem;

inline constexpr const char* kIntegrityFailed = "Downloaded archive failed integrity verification.";
inline constexpr const char* kFreeSpaceNotChecked = "Free disk space could not be checked.";
inline constexpr const char* kExecutableNotInArchive =
    "Published game executable was not found in the archive.";

namespace {

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

void remove_tree_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

class GameDownload {
 public:
  explicit GameDownload(DownloadRun& run) : run_(run) {}

  void run() {
    // Before the first name: another launcher tells this one's names from an ended one's by it.
    run_lock_ = installation::take_run_lock(filesystem::temporary_names_folder(run_.folder));
    download_file_ = download_file_path(run_.folder);
    std::string start =
        std::string("Starting secure ") +
        (run_.operation == DownloadOperation::kInstall ? "installation" : "repair") +
        " download\u2026";
    report("DOWNLOADING", 0, start);
    Status inner = run_inner();
    const std::uint64_t size = run_.release.size;
    if (inner) {
      report("READY", size, std::nullopt);
    } else if (inner.error() == kInstallCancelled) {
      delete_download_file();
      report("CANCELLED", 0, std::string(operation_word(run_.operation)) + " cancelled.");
    } else {
      delete_download_file();
      emit_progress(*run_.app, {.operation = operation_text(run_.operation),
                                .state = "FAILED",
                                .total_bytes = size,
                                .error = std::move(inner).error()});
    }
    // Its names are gone or left for the next run to take back; before the flags, so a quit
    // that waits for them finds the lock file gone too.
    run_lock_.reset();
    // Only after the final report, so a start racing it may still find the run active.
    (void)with_lock(run_.manager->mutex, kDownloadManagerUnavailable, [&] {
      run_.manager->paused = false;
      run_.manager->cancel_requested = false;
      run_.manager->active = false;
    });
  }

 private:
  Status run_inner() {
    const installation::RemoteGameVersion& release = run_.release;
    if (!run_lock_) return fail(kDownloadNotSaved);
    if (Status cleared = remove_leftovers(); !cleared) return cleared;
    // Hashed as it is written; nothing of the archive is read again before it matches.
    StreamedDigest streamed;
    if (Status fetched = download_archive(run_, download_file_, file_created_, streamed);
        !fetched) {
      return fetched;
    }
    if (Status checked = check_cancel(*run_.manager); !checked) return checked;

    report("VERIFYING", release.size, "Verifying SHA-256\u2026");
    std::optional<std::string> digest = streamed.finish();
    if (!digest) return fail(filesystem::kArchiveUnreadable);
    if (!equals_ignoring_ascii_case(*digest, release.sha256)) {
      delete_download_file();
      return fail(kIntegrityFailed);
    }
    if (Status checked = check_cancel(*run_.manager); !checked) return checked;

    report("INSTALLING", release.size, "Safely extracting game files\u2026");
    if (Status staged = stage_files(); !staged) return staged;
    return put_in_place();
  }

  // What ended launchers left beside the folder, and in it when their move into it was cut
  // short; an install then needs the folder as empty as the start found it.
  Status remove_leftovers() {
    filesystem::reach_check_point(filesystem::CheckPoint::kRunStarted, run_.folder);
    installation::remove_abandoned_names(run_.folder);
    if (run_.operation != DownloadOperation::kInstall) return ok();
    (void)installation::clear_interrupted_move(run_.folder);
    // Where the folder holds the run's own names, it is not empty again.
    if (filesystem::temporary_names_folder(run_.folder) == run_.folder) return ok();
    return filesystem::prepare_install_folder(run_.folder);
  }

  // Extraction into a new staging folder, the archive's removal, the executable check and the
  // flush to disk; the staging folder is removed on every failure here except an unreadable
  // free space.
  Status stage_files() {
    filesystem::reach_check_point(filesystem::CheckPoint::kBeforeStaging, run_.folder);
    staging_ = staging_path(run_.folder);
    if (Status created = filesystem::create_staging_folder(staging_); !created) {
      return fail(filesystem::kGameFilesNotInstalled);
    }
    std::optional<std::uint64_t> budget = run_.dependencies.free_space(run_.folder);
    if (!budget) return fail(kFreeSpaceNotChecked);
    filesystem::reach_check_point(filesystem::CheckPoint::kBeforeExtraction, run_.folder);
    Status result = filesystem::extract_archive(download_file_, staging_, *budget);
    // The archive is done with; gone before the flush, its pages are never written out.
    if (result) delete_download_file();
    if (result) result = check_executable();
    if (result) result = filesystem::flush_extracted(staging_);
    if (result) result = check_cancel(*run_.manager);  // the last check point of the run
    if (!result) remove_tree_quietly(staging_);
    return result;
  }

  Status check_executable() {
    fs::path executable = filesystem::join_relative_text(staging_, run_.release.executable);
    std::error_code error;
    if (!fs::is_regular_file(executable, error)) return fail(kExecutableNotInArchive);
    // Extracted files carry no modes; the game could not be started without this bit.
    return filesystem::make_executable(executable);
  }

  Status put_in_place() {
    filesystem::reach_check_point(filesystem::CheckPoint::kBeforePublish, run_.folder);
    const bool repair = run_.operation == DownloadOperation::kRepair;
    if (repair) {
      if (Status swapped = activate_repair(staging_, run_.folder); !swapped) return swapped;
    } else {
      if (Status moved = install_files(staging_, run_.folder); !moved) {
        installation::end_own_move(run_.folder);
        return moved;
      }
      remove_tree_quietly(staging_);
    }
    installation::GameInstallMetadata record{
        run_.release.version, filesystem::path_to_text(run_.folder), run_.release.executable};
    if (Status saved =
            installation::save_installation_record(run_.dependencies.data_folder, record);
        !saved) {
      // The files stay in the folder, which the next install or repair then takes back.
      if (repair) {
        (void)restore_backup(run_.folder);
      } else {
        installation::end_own_move(run_.folder);
      }
      return saved;
    }
    if (repair) remove_tree_quietly(repair_backup_path(run_.folder));
    // Recorded now, so the folder no longer needs telling apart from a move cut short.
    installation::remove_move_marker(run_.folder);
    return ok();
  }

  void delete_download_file() {
    if (file_created_) remove_quietly(download_file_);
  }

  void report(const char* state, std::uint64_t count, std::optional<std::string> message) {
    emit_progress(*run_.app, {.operation = operation_text(run_.operation),
                              .state = state,
                              .bytes_downloaded = count,
                              .total_bytes = run_.release.size,
                              .message = std::move(message)});
  }

  DownloadRun& run_;
  fs::path download_file_;
  bool file_created_ = false;
  std::optional<installation::RunLock> run_lock_;
  fs::path staging_;
};

}  // namespace

void run_game_download(DownloadRun run) { GameDownload(run).run(); }

}  // namespace veldrin::download
