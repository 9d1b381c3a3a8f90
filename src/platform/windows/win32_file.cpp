// The Windows form of file.h on the C runtime's descriptors, opened uninheritable. Windows
// has no folder descriptors to work relative to, so those calls refuse everything until a
// Windows component needs them.

#include <fcntl.h>
#include <io.h>

#include <climits>

#include "platform/file.h"

namespace veldrin::platform {

bool close_descriptor(int fd) { return ::_close(fd) == 0; }

std::optional<FileDescriptor> open_for_reading(const std::filesystem::path& path) {
  int fd = ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return std::nullopt;
  return FileDescriptor(fd);
}

std::optional<ParentFolder> open_parent_folder(const std::filesystem::path&) {
  return std::nullopt;
}

std::optional<FileDescriptor> open_folder(const std::filesystem::path&) { return std::nullopt; }

std::optional<FileDescriptor> open_folder_at(int, std::string_view) { return std::nullopt; }

std::optional<FileDescriptor> open_file_at(int, std::string_view) { return std::nullopt; }

std::optional<std::vector<std::string>> folder_names(int) { return std::nullopt; }

FolderCreation make_folder_at(int, std::string_view, unsigned) { return FolderCreation::kFailed; }

std::optional<FileDescriptor> create_file_at(int, std::string_view, unsigned) {
  return std::nullopt;
}

bool remove_file_at(int, std::string_view) { return false; }

std::optional<bool> is_folder_at(int, std::string_view) { return std::nullopt; }

bool write_all(int file, std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    unsigned chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<unsigned>(bytes.size());
    int put = ::_write(file, bytes.data(), chunk);
    if (put <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(put));
  }
  return true;
}

std::optional<std::size_t> read_some(int file, std::span<std::byte> buffer) {
  unsigned chunk = buffer.size() > INT_MAX ? INT_MAX : static_cast<unsigned>(buffer.size());
  int got = ::_read(file, buffer.data(), chunk);
  if (got < 0) return std::nullopt;
  return static_cast<std::size_t>(got);
}

bool read_exactly_at(int, std::uint64_t, std::span<std::byte>) { return false; }

std::optional<std::uint64_t> file_size(int file) {
  long long size = ::_filelengthi64(file);
  if (size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(size);
}

bool set_file_mode(int, unsigned) { return false; }

bool sync_data(int file) { return ::_commit(file) == 0; }

bool sync_all(int folder_or_file) { return ::_commit(folder_or_file) == 0; }

bool sync_file_system(int) { return false; }

bool rename_no_replace_at(int, std::string_view, int, std::string_view) { return false; }

bool rename_replace_at(int, std::string_view, std::string_view) { return false; }

}  // namespace veldrin::platform
