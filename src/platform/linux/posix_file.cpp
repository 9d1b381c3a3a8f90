/*
 * Linux forms of the file layer: thin wrappers over POSIX calls that turn descriptors into owned
 * FileDescriptor values and failures into nullopt or false. Most folder-relative calls take one
 * name against an open folder descriptor, checked by is_single_name, so nothing walks through
 * other folders, and the openers refuse a final symbolic link. Reads and writes loop until done
 * and retry on EINTR; no-replace renames go through rename_without_replacing, shared with the path
 * form.
 */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file.h"
#include "platform/linux/no_replace_rename.h"

namespace veldrin::platform {

namespace {

// One component: never a path that would walk through (and follow) other folders.
bool is_single_name(std::string_view name) {
  // The set is a two-byte view of '/' and NUL, so a name with an embedded NUL, which would cut the
  // C string short, is rejected too.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// Any negative result, the error value of the open calls, becomes nullopt.
std::optional<FileDescriptor> owned(int fd) {
  if (fd < 0) return std::nullopt;
  return FileDescriptor(fd);
}

}  // namespace

bool close_descriptor(int fd) {
  // Linux releases the descriptor even when close reports EINTR, so it is never retried.
  return ::close(fd) == 0;
}

// Unlike the folder-relative openers, this follows links anywhere in the path.
std::optional<FileDescriptor> open_for_reading(const std::filesystem::path& path) {
  return owned(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

std::optional<ParentFolder> open_parent_folder(const std::filesystem::path& path) {
  std::filesystem::path normal = path.lexically_normal();
  // "a/b/" normalises to a path with an empty filename, so its parent_path "a/b" is used: name
  // "b", parent "a". "/" ends with an empty name and is refused.
  if (!normal.empty() && !normal.has_filename()) normal = normal.parent_path();  // "a/b/"
  std::string name = normal.filename().string();
  if (!is_single_name(name)) return std::nullopt;
  std::filesystem::path parent = normal.parent_path();
  // A bare name such as "file" has an empty parent, so the current folder is opened.
  if (parent.empty()) parent = ".";
  std::optional<FileDescriptor> folder =
      owned(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return std::nullopt;
  return ParentFolder{std::move(*folder), std::move(name)};
}

std::optional<FileDescriptor> open_folder(const std::filesystem::path& path) {
  // O_NOFOLLOW covers only the last component: a link there fails, while links earlier in the path
  // are followed.
  return owned(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

std::optional<FileDescriptor> open_folder_at(int folder, std::string_view name) {
  if (!is_single_name(name)) return std::nullopt;
  std::string text(name);
  return owned(::openat(folder, text.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

namespace {

std::optional<FileDescriptor> open_regular_file_at(int folder, std::string_view name, int mode) {
  if (!is_single_name(name)) return std::nullopt;
  std::string text(name);
  std::optional<FileDescriptor> file =
      owned(::openat(folder, text.c_str(), mode | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  // Anything but a regular file, such as a folder or FIFO, yields nullopt.
  if (!file || ::fstat(file->get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return file;
}

}  // namespace

std::optional<FileDescriptor> open_file_at(int folder, std::string_view name) {
  return open_regular_file_at(folder, name, O_RDONLY);
}

std::optional<FileDescriptor> open_file_for_update_at(int folder, std::string_view name) {
  return open_regular_file_at(folder, name, O_RDWR);
}

std::optional<std::vector<std::string>> folder_names(int folder) {
  // The listing reads through a descriptor of its own, so the caller's stays where it was.
  int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return std::nullopt;
  DIR* entries = ::fdopendir(listed);
  if (entries == nullptr) {
    ::close(listed);
    return std::nullopt;
  }
  std::vector<std::string> names;
  // readdir returns null both at the end and on error, so errno is cleared first and checked
  // afterwards to tell the two apart.
  errno = 0;
  while (const dirent* entry = ::readdir(entries)) {
    std::string_view name = entry->d_name;
    // The order is whatever the file system gives; only the dot entries are dropped.
    if (name != "." && name != "..") names.emplace_back(name);
  }
  bool listed_all = errno == 0;
  ::closedir(entries);
  if (!listed_all) return std::nullopt;
  return names;
}

FolderCreation make_folder_at(int folder, std::string_view name, unsigned mode) {
  if (!is_single_name(name)) return FolderCreation::kFailed;
  std::string text(name);
  if (::mkdirat(folder, text.c_str(), static_cast<mode_t>(mode)) == 0) {
    return FolderCreation::kCreated;
  }
  // EEXIST means the name is taken by anything, not only a folder, so kTaken does not promise a
  // usable folder.
  return errno == EEXIST ? FolderCreation::kTaken : FolderCreation::kFailed;
}

std::optional<FileDescriptor> create_file_at(int folder, std::string_view name, unsigned mode) {
  if (!is_single_name(name)) return std::nullopt;
  std::string text(name);
  // O_EXCL makes an existing name fail, a dangling link included, so only a file this call made is
  // returned; the umask reduces mode.
  return owned(::openat(folder, text.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        static_cast<mode_t>(mode)));
}

bool remove_file_at(int folder, std::string_view name) {
  if (!is_single_name(name)) return false;
  std::string text(name);
  // With flags of zero only non-folders are removed; a folder name fails.
  return ::unlinkat(folder, text.c_str(), 0) == 0;
}

std::optional<bool> is_folder_at(int folder, std::string_view name) {
  if (!is_single_name(name)) return std::nullopt;
  std::string text(name);
  struct stat info {};
  // A link is examined itself, so a link to a folder answers false.
  if (::fstatat(folder, text.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return S_ISDIR(info.st_mode);
}

bool write_all(int file, std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    ssize_t put = ::write(file, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    // A zero-byte write would never shrink the span, so it counts as failure instead of looping
    // forever.
    if (put <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(put));
  }
  return true;
}

std::optional<std::size_t> read_some(int file, std::span<std::byte> buffer) {
  for (;;) {
    ssize_t got = ::read(file, buffer.data(), buffer.size());
    // Zero means end of file and is returned as a count, not as failure.
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return std::nullopt;
  }
}

bool read_exactly_at(int file, std::uint64_t offset, std::span<std::byte> buffer) {
  while (!buffer.empty()) {
    // pread neither uses nor moves the descriptor's shared file position.
    ssize_t got = ::pread(file, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    // End of file before the buffer fills is failure: 6 bytes wanted at offset 8 of a 10-byte file
    // gives 2, then 0, so false.
    if (got <= 0) return false;
    offset += static_cast<std::uint64_t>(got);
    buffer = buffer.subspan(static_cast<std::size_t>(got));
  }
  return true;
}

std::FILE* reading_stream(FileDescriptor& file) {
  std::FILE* stream = ::fdopen(file.get(), "rb");
  // On success fclose of the stream will close the descriptor, so the FileDescriptor gives it up;
  // on failure the caller still owns it.
  if (stream != nullptr) (void)file.release();
  return stream;
}

std::optional<std::uint64_t> file_size(int file) {
  struct stat info {};
  // A negative st_size cannot be converted and counts as failure.
  if (::fstat(file, &info) != 0 || info.st_size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

bool set_file_mode(int file, unsigned mode) {
  struct stat info {};
  // Only regular files have their mode changed; any other kind returns false.
  if (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return ::fchmod(file, static_cast<mode_t>(mode)) == 0;
}

// The three strengths: fdatasync flushes the data and the metadata needed to read it, fsync all
// metadata and also works on folders to keep their entries, syncfs the whole file system holding
// the descriptor.
bool sync_data(int file) { return ::fdatasync(file) == 0; }

bool sync_all(int folder_or_file) { return ::fsync(folder_or_file) == 0; }

bool sync_file_system(int file) { return ::syncfs(file) == 0; }

bool rename_no_replace_at(int from_folder, std::string_view from_name, int to_folder,
                          std::string_view to_name) {
  // Both names must be single, but the two folders may differ.
  if (!is_single_name(from_name) || !is_single_name(to_name)) return false;
  std::string from(from_name), to(to_name);
  return rename_without_replacing(from_folder, from.c_str(), to_folder, to.c_str());
}

bool rename_replace_at(int folder, std::string_view from_name, std::string_view to_name) {
  if (!is_single_name(from_name) || !is_single_name(to_name)) return false;
  std::string from(from_name), to(to_name);
  // Both names are in one folder, and an existing target is replaced in one step.
  return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0;
}

bool rename_without_replacing(int from_folder, const char* from, int to_folder, const char* to) {
  if (::renameat2(from_folder, from, to_folder, to, RENAME_NOREPLACE) == 0) return true;
  // NFS, 9p and FUSE without rename2 refuse the flag itself. Every target is a name the
  // caller reserved for its run, so "still absent, then rename" keeps the promise there.
  if (errno != EINVAL && errno != ENOSYS) return false;
  struct stat target {};
  // The fallback renames only when the target is reported missing; an existing target or any other
  // stat error gives false.
  if (::fstatat(to_folder, to, &target, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
    return false;
  }
  return ::renameat(from_folder, from, to_folder, to) == 0;
}

bool try_lock(int file, LockKind kind) {
  // LOCK_NB makes a lock held elsewhere fail at once instead of waiting; only EINTR is retried.
  const int operation = (kind == LockKind::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  for (;;) {
    if (::flock(file, operation) == 0) return true;
    if (errno != EINTR) return false;
  }
}

bool still_named(int folder, std::string_view name, int file) {
  if (!is_single_name(name)) return false;
  std::string text(name);
  struct stat named {};
  struct stat open {};
  if (::fstatat(folder, text.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      ::fstat(file, &open) != 0) {
    return false;
  }
  // The same device and inode mean the name still points at the open file; a name removed or
  // replaced since the open gives false.
  return named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

}  // namespace veldrin::platform
