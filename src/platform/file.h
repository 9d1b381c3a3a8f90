#pragma once
// Descriptor-based file work: the one way components open, read, write, create, rename and
// flush files. std::filesystem serves for names and status (joining paths, existence, types,
// listing and removing trees); the bytes of a file go through here. Work below a folder goes
// relative to that folder's descriptor, with the last component never followed when it is a link,
// so a link put in place of a checked folder is refused instead of leading the writes elsewhere.
// Every descriptor is opened close-on-exec, so a game started meanwhile never inherits it. Any
// thread; blocking.
//
// Nothing here has a sentence of its own: a failure is false or nothing, and each caller
// gives its component's sentence (for the game files "Game files could not be installed.").
// A name below a folder is one component: a name holding a separator, "." or ".." is refused.
//
// On Windows the owner, opening for reading, open_parent_folder, create_file_at,
// remove_file_at, rename_replace_at, the reads but read_exactly_at and reading_stream, the
// writes, the size and the flushes are there today; every other call refuses (no Windows
// component uses them yet). There a name below a folder holds no backslash or colon either,
// and a folder stays where it is while open.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veldrin::platform {

// Closes the descriptor; false when the close reported an error (a lost write shows here).
// The descriptor is released either way.
bool close_descriptor(int fd);

// An open descriptor, closed when it goes out of scope. Move-only.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      close_quietly();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { close_quietly(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Hands the descriptor to a new owner (one that will close it).
  int release() { return std::exchange(fd_, -1); }
  // Closes now (close_descriptor); true when nothing was open.
  bool close_checked() { return fd_ < 0 || close_descriptor(std::exchange(fd_, -1)); }

 private:
  void close_quietly() {
    if (fd_ >= 0) (void)close_descriptor(std::exchange(fd_, -1));
  }
  int fd_;
};

// An existing file opened for reading, links followed. Nothing when it cannot be opened.
std::optional<FileDescriptor> open_for_reading(const std::filesystem::path& path);

// The folder holding path, opened as a folder (links in its own path followed: the user
// named them), with path's last component to be reached relative to it; a single relative
// name is reached from the working folder. Nothing when path has no usable last component (a
// root, ".", "..") or its parent is not an openable folder.
struct ParentFolder {
  FileDescriptor folder;
  std::string name;
};
std::optional<ParentFolder> open_parent_folder(const std::filesystem::path& path);

// The folder at path, opened read-only as a folder; links before its last component are
// followed, the last never is. Nothing for a link, a file or a missing path.
std::optional<FileDescriptor> open_folder(const std::filesystem::path& path);

// The folder name below folder, opened read-only as a folder. Refuses (nothing) a link, a
// file, a missing name or a name that is not one component.
std::optional<FileDescriptor> open_folder_at(int folder, std::string_view name);

// The regular file name below folder, opened read-only. Refuses (nothing) a link, a folder, a
// missing name or a name that is not one component.
std::optional<FileDescriptor> open_file_at(int folder, std::string_view name);

// As open_file_at, opened for reading and writing in place (nothing is created or truncated).
std::optional<FileDescriptor> open_file_for_update_at(int folder, std::string_view name);

// The names in the open folder, "." and ".." left out, in the system's order. Nothing when it
// cannot be listed. The descriptor's own position is unchanged.
std::optional<std::vector<std::string>> folder_names(int folder);

// Creates the folder name below folder with the mode (minus the umask). kTaken when the
// name exists already, whatever it is (a link is never followed); kFailed otherwise.
enum class FolderCreation { kCreated, kTaken, kFailed };
FolderCreation make_folder_at(int folder, std::string_view name, unsigned mode);

// Creates the regular file name below folder, exclusively and write-only, with the mode
// (minus the umask). Refuses (nothing) any existing name, a link included.
std::optional<FileDescriptor> create_file_at(int folder, std::string_view name, unsigned mode);

// Removes the file (or link) name below folder, never a folder. False when nothing was
// removed.
bool remove_file_at(int folder, std::string_view name);

// Whether name below folder is a folder itself, not a link to one. Nothing when it cannot be
// examined (a missing name included).
std::optional<bool> is_folder_at(int folder, std::string_view name);

// Writes every byte, carrying on after interruptions and short writes. False on any failure;
// part of the bytes may then be written.
bool write_all(int file, std::span<const std::byte> bytes);
inline bool write_all(int file, std::string_view text) {
  return write_all(file, std::as_bytes(std::span(text.data(), text.size())));
}

// One read of up to buffer.size() bytes at the descriptor's offset, carrying on after an
// interruption: the count read, 0 at the end, nothing on failure.
std::optional<std::size_t> read_some(int file, std::span<std::byte> buffer);

// Everything from the descriptor's offset to the end. Nothing on failure.
inline std::optional<std::string> read_all(int file) {
  std::string bytes;
  std::byte buffer[8192];
  for (;;) {
    std::optional<std::size_t> got = read_some(file, buffer);
    if (!got) return std::nullopt;
    if (*got == 0) return bytes;
    bytes.append(reinterpret_cast<const char*>(buffer), *got);
  }
}

// Exactly buffer.size() bytes at offset; the descriptor's offset is unchanged. False on
// failure or when the file ends first.
bool read_exactly_at(int file, std::uint64_t offset, std::span<std::byte> buffer);

// The open file as a C stream read in binary mode, for a library that reads only through one.
// The stream owns the descriptor from then on (fclose closes both) and file is left empty.
// Null on failure, with file unchanged. While the stream lives, its descriptor may still be
// read at an offset (read_exactly_at), which leaves the stream's position alone.
std::FILE* reading_stream(FileDescriptor& file);

// The size of the open file. Nothing when it cannot be read.
std::optional<std::uint64_t> file_size(int file);

// Sets the open file's mode to exactly mode (the caller applies the umask). Refuses (false)
// anything but a regular file.
bool set_file_mode(int file, unsigned mode);

// The file's data (sync_data) or data and metadata (sync_all, which for a folder makes its
// renames and new names durable) reach the disk; sync_file_system flushes the whole file
// system holding the descriptor. False when the system reports a failure.
bool sync_data(int file);
bool sync_all(int folder_or_file);
bool sync_file_system(int file);

// Renames from_name below from_folder to to_name below to_folder; fails (false) when
// to_name exists already, whatever it is, instead of replacing it. Neither name is followed
// when it is a link. Nothing changes on failure. Where the file system cannot rename without
// replacing, to_name is checked to be absent just before a plain rename: callers pass only
// names that no one else makes meanwhile.
bool rename_no_replace_at(int from_folder, std::string_view from_name, int to_folder,
                          std::string_view to_name);

// Renames from_name to to_name below folder, replacing a file to_name atomically (a reader
// sees the old file or the new one, never neither). False on failure; nothing changes then.
bool rename_replace_at(int folder, std::string_view from_name, std::string_view to_name);

// Advisory locks on an open file or folder. A lock belongs to that open (every process that
// shares the descriptor holds it, another open of the same file does not, in this process
// either), whichever process namespace the holders live in, and goes away with the last
// descriptor of the open, so a process that ended, was killed or whose machine restarted
// holds none. try_lock never waits: false when another open holds a conflicting lock, or
// when the lock cannot be taken at all.
enum class LockKind { kShared, kExclusive };
bool try_lock(int file, LockKind kind);

// Whether name below folder is still the open file (not removed, renamed away or replaced
// since it was opened). A link of that name is not followed.
bool still_named(int folder, std::string_view name, int file);

}  // namespace veldrin::platform
