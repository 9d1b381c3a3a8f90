#include "filesystem/archive.h"

#include <zip.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "filesystem/check_point.h"
#include "filesystem/digest.h"
#include "filesystem/paths.h"
#include "filesystem/zip_raw_names.h"
#include "platform/file.h"

namespace veldrin::filesystem {

namespace fs = std::filesystem;
using platform::FileDescriptor;

namespace {

struct ArchiveDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryClose {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using Archive = std::unique_ptr<zip_t, ArchiveDiscard>;
using Entry = std::unique_ptr<zip_file_t, EntryClose>;

// One entry that passed its checks: where it goes and where its data lies.
struct CheckedEntry {
  bool folder = false;
  std::string name;
  fs::path target;
  EntryData data;
};

// The checks of one entry, in their order, before anything of it is written.
Result<CheckedEntry> check_entry(zip_t* archive, zip_uint64_t index, const RawDirectoryEntry& raw,
                                 int archive_fd, const fs::path& destination, std::uint64_t budget,
                                 std::uint64_t& total) {
  zip_stat_t info;
  zip_stat_init(&info);
  if (zip_stat_index(archive, index, ZIP_FL_ENC_STRICT, &info) != 0) {
    return fail(kArchiveUnreadable);
  }
  constexpr zip_uint64_t kNeeded = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE |
                                   ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
  if ((info.valid & kNeeded) != kNeeded || info.encryption_method != ZIP_EM_NONE ||
      (info.comp_method != ZIP_CM_STORE && info.comp_method != ZIP_CM_DEFLATE)) {
    return fail(kArchiveUnreadable);
  }
  // The reader's own opening checks the local header; the data is then read directly.
  if (!Entry(zip_fopen_index(archive, index, 0))) return fail(kArchiveUnreadable);
  std::optional<std::uint64_t> data_offset = entry_data_offset(archive_fd, raw.local_header_offset);
  if (!data_offset) return fail(kArchiveUnreadable);

  if (info.size > std::numeric_limits<std::uint64_t>::max() - total) {
    return fail(kArchiveTooLarge);
  }
  total += info.size;
  if (total > budget) return fail(kArchiveOverBudget);

  std::string_view name = info.name;
  if (raw.name_has_zero || !zip_entry_safe_name(name)) return fail(kArchiveUnsafePath);
  CheckedEntry checked;
  checked.target = join_relative_text(destination, name);
  if (!path_starts_with(checked.target, destination)) return fail(kArchiveUnsafePath);
  checked.folder = !name.empty() && is_path_separator(name.back());
  checked.name = name;
  if (!checked.folder && !path_parent(checked.target)) return fail(kArchiveUnsafePath);
  checked.data = {.offset = *data_offset,
                  .compressed_size = info.comp_size,
                  .recorded_size = info.size,
                  .recorded_crc = info.crc,
                  .deflated = info.comp_method == ZIP_CM_DEFLATE};
  return checked;
}

// The staging folder, opened when the first entry needs it (so an archive that fails its
// checks fails as before), and never through a link.
class Staging {
 public:
  explicit Staging(const fs::path& destination) : destination_(destination) {}

  // Opens or makes each of names' folders in turn below staging, refusing a link or a file
  // in place of any of them (the folder a link was swapped in for stays refused).
  std::optional<int> open_folders(std::span<const std::string> names) {
    if (!root_) {
      std::optional<platform::ParentFolder> parent = platform::open_parent_folder(destination_);
      if (!parent) return std::nullopt;
      root_ = platform::open_folder_at(parent->folder.get(), parent->name);
      if (!root_) return std::nullopt;
    }
    int at = root_->get();
    for (const std::string& name : names) {
      std::optional<FileDescriptor> next = platform::open_folder_at(at, name);
      if (!next) {
        if (platform::make_folder_at(at, name, 0777) == platform::FolderCreation::kFailed) {
          return std::nullopt;
        }
        next = platform::open_folder_at(at, name);
        if (!next) return std::nullopt;
      }
      current_ = std::move(*next);
      at = current_.get();
    }
    return at;
  }

  // The file an entry's content goes into, created afresh: an earlier entry's file of that
  // name is unlinked rather than truncated, so a thread still writing it never mixes its
  // bytes with this entry's.
  std::optional<FileDescriptor> create_file(std::span<const std::string> names) {
    if (names.empty()) return std::nullopt;
    std::optional<int> parent = open_folders(names.first(names.size() - 1));
    if (!parent) return std::nullopt;
    platform::remove_file_at(*parent, names.back());
    return platform::create_file_at(*parent, names.back(), 0666);
  }

 private:
  fs::path destination_;
  std::optional<FileDescriptor> root_;
  FileDescriptor current_;  // the last folder opened below the root
};

// The entry's path below the destination as single names, ".." already applied.
std::vector<std::string> relative_names(std::string_view name) {
  std::vector<std::string> names;
  for (const fs::path& part : join_relative_text(fs::path(), name)) names.push_back(part.string());
  return names;
}

ExtractionPool::Job write_content_job(int archive_fd, EntryData data, FileDescriptor created,
                                      const ExtractionPool& pool) {
  auto file = std::make_shared<FileDescriptor>(std::move(created));
  return [archive_fd, data, file, &pool](EntryInflater& inflater, std::uint64_t index) -> Status {
    auto sink = [&](const char* bytes, std::size_t length) {
      return !pool.should_stop(index) &&
             platform::write_all(file->get(), std::as_bytes(std::span(bytes, length)));
    };
    if (!inflater.copy(archive_fd, data, sink)) return fail(kGameFilesNotInstalled);
    if (!file->close_checked()) return fail(kGameFilesNotInstalled);
    return ok();
  };
}

Status extract_entries(zip_t* archive, const std::vector<RawDirectoryEntry>& raw, int archive_fd,
                       const fs::path& destination, std::uint64_t budget, Staging& staging,
                       ExtractionPool& pool) {
  std::uint64_t total = 0;
  for (zip_uint64_t index = 0; index < raw.size(); ++index) {
    Result<CheckedEntry> entry =
        check_entry(archive, index, raw[index], archive_fd, destination, budget, total);
    if (!entry) return fail(std::move(entry).error());
    const std::vector<std::string> names = relative_names(entry->name);
    if (entry->folder) {
      if (!staging.open_folders(names)) return fail(kGameFilesNotInstalled);
      reach_check_point(CheckPoint::kFolderExtracted, entry->target);
      continue;
    }
    std::optional<FileDescriptor> file = staging.create_file(names);
    if (!file) return fail(kGameFilesNotInstalled);
    if (!pool.submit(index, write_content_job(archive_fd, entry->data, std::move(*file), pool))) {
      return ok();  // the pool holds the earlier failure
    }
  }
  return ok();
}

}  // namespace

std::optional<std::string> zip_entry_safe_name(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  // A leading separator is a root (or the start of a share or device prefix).
  if (!name.empty() && is_path_separator(name.front())) return std::nullopt;
  auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (name.size() >= 2 && is_letter(name[0]) && name[1] == ':') return std::nullopt;
  std::size_t depth = 0;
  for (std::string_view component : PathComponents(name)) {
    if (component == "..") {
      if (depth == 0) return std::nullopt;
      --depth;
    } else if (!component.empty() && component != ".") {
      ++depth;
    }
  }
  return std::string(name);
}

Status extract_archive(const fs::path& archive_path, const fs::path& destination,
                       std::uint64_t budget, const ExtractionOptions& options) {
  std::optional<FileDescriptor> opened = platform::open_for_reading(archive_path);
  if (!opened) return fail(kArchiveNotOpened);
  FileDescriptor file = std::move(*opened);
  std::optional<std::vector<RawDirectoryEntry>> raw = read_raw_directory(file.get());
  // The pool reads entries with pread beside the reader's stream on the same descriptor; it
  // is done before the archive (and so the descriptor) is closed.
  const int archive_fd = file.get();
  // The reader reads through our own descriptor (zip_fdopen would dup it without
  // O_CLOEXEC); from here on the stream owns it.
  std::FILE* stream = platform::reading_stream(file);
  if (stream == nullptr) return fail(kArchiveNotOpened);
  zip_error_t source_error;
  zip_error_init(&source_error);
  zip_source_t* source = zip_source_filep_create(stream, 0, -1, &source_error);
  zip_error_fini(&source_error);
  if (source == nullptr) {
    std::fclose(stream);
    return fail(kArchiveNotOpened);
  }
  zip_error_t open_error;
  zip_error_init(&open_error);
  Archive archive(zip_open_from_source(source, ZIP_RDONLY, &open_error));
  zip_error_fini(&open_error);
  if (!archive) {
    zip_source_free(source);
    return fail(kArchiveNotZip);
  }
  zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  // Both readings of the directory must agree, or the names cannot be vouched for.
  if (count < 0 || !raw || raw->size() != static_cast<std::uint64_t>(count)) {
    return fail(kArchiveNotZip);
  }
  Staging staging(destination);
  ExtractionPool pool(options.threads, options.whole_buffer_limit);
  Status checks =
      extract_entries(archive.get(), *raw, archive_fd, destination, budget, staging, pool);
  // Entries handed to the pool come before the one whose checks failed.
  if (std::optional<std::string> failed = pool.finish()) return fail(std::move(*failed));
  return checks;
}

Status flush_extracted(const fs::path& destination) {
  std::optional<FileDescriptor> folder = platform::open_folder(destination);
  if (!folder || !platform::sync_file_system(folder->get())) return fail(kGameFilesNotInstalled);
  return ok();
}

}  // namespace veldrin::filesystem
