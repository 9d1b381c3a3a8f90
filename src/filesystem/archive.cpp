#include "filesystem/archive.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>
#include <system_error>
#include <vector>

#include "filesystem/digest.h"
#include "filesystem/file_descriptor.h"
#include "filesystem/paths.h"
#include "filesystem/zip_raw_names.h"

namespace veldrin::filesystem {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCopyBytes = 65536;

struct ArchiveDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryClose {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using Archive = std::unique_ptr<zip_t, ArchiveDiscard>;
using Entry = std::unique_ptr<zip_file_t, EntryClose>;

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool write_all(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t put = ::write(fd, bytes, length);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    length -= static_cast<std::size_t>(put);
  }
  return true;
}

// Streams the entry into the file, refusing a single byte beyond its recorded size: the
// reader itself only notices a lying size after inflating everything.
Status copy_entry(zip_file_t* entry, int fd, std::uint64_t recorded_size,
                  std::vector<char>& buffer) {
  std::uint64_t written = 0;
  for (;;) {
    zip_int64_t got = zip_fread(entry, buffer.data(), buffer.size());
    if (got < 0) return fail(kGameFilesNotInstalled);
    if (got == 0) return ok();
    std::uint64_t count = static_cast<std::uint64_t>(got);
    if (count > recorded_size - written) return fail(kGameFilesNotInstalled);
    if (!write_all(fd, buffer.data(), count)) return fail(kGameFilesNotInstalled);
    written += count;
  }
}

Status extract_entry(zip_t* archive, zip_uint64_t index, bool raw_name_has_zero,
                     const fs::path& destination, std::uint64_t budget, std::uint64_t& total,
                     std::vector<char>& buffer) {
  zip_stat_t info;
  zip_stat_init(&info);
  if (zip_stat_index(archive, index, ZIP_FL_ENC_STRICT, &info) != 0) {
    return fail(kArchiveUnreadable);
  }
  constexpr zip_uint64_t kNeeded =
      ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
  if ((info.valid & kNeeded) != kNeeded || info.encryption_method != ZIP_EM_NONE ||
      (info.comp_method != ZIP_CM_STORE && info.comp_method != ZIP_CM_DEFLATE)) {
    return fail(kArchiveUnreadable);
  }
  Entry entry(zip_fopen_index(archive, index, 0));
  if (!entry) return fail(kArchiveUnreadable);

  if (info.size > std::numeric_limits<std::uint64_t>::max() - total) {
    return fail(kArchiveTooLarge);
  }
  total += info.size;
  if (total > budget) return fail(kArchiveOverBudget);

  std::string_view name = info.name;
  if (raw_name_has_zero || !zip_entry_safe_name(name)) return fail(kArchiveUnsafePath);
  fs::path target = join_relative_text(destination, name);
  if (!path_starts_with(target, destination)) return fail(kArchiveUnsafePath);

  std::error_code error;
  if (!name.empty() && is_separator(name.back())) {
    fs::create_directories(target, error);
    if (error) return fail(kGameFilesNotInstalled);
    return ok();
  }
  std::optional<fs::path> parent = path_parent(target);
  if (!parent) return fail(kArchiveUnsafePath);
  fs::create_directories(*parent, error);
  if (error) return fail(kGameFilesNotInstalled);
  FileDescriptor file(
      ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!file.valid()) return fail(kGameFilesNotInstalled);
  if (Status copied = copy_entry(entry.get(), file.get(), info.size, buffer); !copied) {
    return copied;
  }
  if (zip_fclose(entry.release()) != 0) return fail(kGameFilesNotInstalled);
  if (!file.close_checked()) return fail(kGameFilesNotInstalled);
  return ok();
}

}  // namespace

std::optional<std::string> zip_entry_safe_name(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  // A leading separator is a root (or the start of a share or device prefix).
  if (!name.empty() && is_separator(name.front())) return std::nullopt;
  auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (name.size() >= 2 && is_letter(name[0]) && name[1] == ':') return std::nullopt;
  std::size_t depth = 0;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view component = name.substr(start, end - start);
    if (component == "..") {
      if (depth == 0) return std::nullopt;
      --depth;
    } else if (!component.empty() && component != ".") {
      ++depth;
    }
    start = end + 1;
  }
  return std::string(name);
}

Status extract_archive(const fs::path& archive_path, const fs::path& destination,
                       std::uint64_t budget) {
  FileDescriptor file(::open(archive_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return fail(kArchiveNotOpened);
  std::optional<std::vector<bool>> zero_in_name = names_with_zero_byte(file.get());
  // The reader reads through our own descriptor (zip_fdopen would dup it without
  // O_CLOEXEC); from here on the stream owns it.
  FILE* stream = ::fdopen(file.get(), "rb");
  if (stream == nullptr) return fail(kArchiveNotOpened);
  file.release();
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
  if (count < 0 || !zero_in_name || zero_in_name->size() != static_cast<std::uint64_t>(count)) {
    return fail(kArchiveNotZip);
  }
  std::uint64_t total = 0;
  std::vector<char> buffer(kCopyBytes);
  for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
    Status entry = extract_entry(archive.get(), index, (*zero_in_name)[index], destination, budget,
                                 total, buffer);
    if (!entry) return entry;
  }
  return ok();
}

}  // namespace veldrin::filesystem
