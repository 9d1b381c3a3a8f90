// The Windows form of file.h on the C runtime's descriptors, each over a handle opened
// uninheritable. Windows has no calls relative to an open folder, so a folder's calls join the
// name to the folder's current path (GetFinalPathNameByHandleW). A folder is opened without
// delete sharing: while its descriptor lives it cannot be renamed, removed or replaced by a
// link, so the joined path still names a file of that folder. Only the calls a Windows
// component needs are there; the others refuse everything.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <climits>

#include "platform/file.h"
#include "platform/windows/wide_text.h"

namespace veldrin::platform {

namespace {

// One component: no separator of either kind, no drive or stream colon, never "." or "..".
bool is_single_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// The handle's descriptor, which owns it from then on; nothing (and the handle closed) when the
// runtime has no descriptor left.
std::optional<FileDescriptor> owned(HANDLE handle, int flags) {
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
  if (fd < 0) {
    CloseHandle(handle);
    return std::nullopt;
  }
  ::_setmode(fd, _O_BINARY);
  return FileDescriptor(fd);
}

bool is_folder_handle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  return GetFileInformationByHandle(handle, &information) &&
         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The path of name below the open folder; nothing for a name that is not one component.
std::optional<std::wstring> path_below(int folder, std::string_view name) {
  if (!is_single_name(name)) return std::nullopt;
  std::optional<std::wstring> wide_name = to_wide(name);
  if (!wide_name) return std::nullopt;
  HANDLE handle = handle_of(folder);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD units = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                            FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (units == 0) return std::nullopt;
    if (units < path.size()) {
      path.resize(units);
      break;
    }
    path.resize(units);  // the units needed, the terminator included
  }
  if (path.back() != L'\\') path += L'\\';
  return path + *wide_name;
}

}  // namespace

bool close_descriptor(int fd) { return ::_close(fd) == 0; }

std::optional<FileDescriptor> open_for_reading(const std::filesystem::path& path) {
  int fd = ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return std::nullopt;
  FileDescriptor file(fd);
  // Only files on a disk: a device or a pipe name is never read as a file.
  if (GetFileType(handle_of(fd)) != FILE_TYPE_DISK) return std::nullopt;
  return file;
}

std::optional<ParentFolder> open_parent_folder(const std::filesystem::path& path) {
  std::filesystem::path normal = path.lexically_normal();
  if (!normal.empty() && !normal.has_filename()) normal = normal.parent_path();  // "a\b\"
  std::optional<std::string> name = from_wide(normal.filename().native());
  if (!name || !is_single_name(*name)) return std::nullopt;
  std::filesystem::path parent = normal.parent_path();
  if (parent.empty()) parent = ".";
  // Backup semantics open a folder; read and write sharing leave it usable by everyone else.
  HANDLE handle = CreateFileW(parent.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  std::optional<FileDescriptor> folder = owned(handle, _O_RDONLY);
  if (!folder || !is_folder_handle(handle)) return std::nullopt;
  return ParentFolder{std::move(*folder), std::move(*name)};
}

std::optional<FileDescriptor> open_folder(const std::filesystem::path&) { return std::nullopt; }

std::optional<FileDescriptor> open_folder_at(int, std::string_view) { return std::nullopt; }

std::optional<FileDescriptor> open_file_at(int, std::string_view) { return std::nullopt; }

std::optional<FileDescriptor> open_file_for_update_at(int, std::string_view) {
  return std::nullopt;
}

std::optional<std::vector<std::string>> folder_names(int) { return std::nullopt; }

FolderCreation make_folder_at(int, std::string_view, unsigned) { return FolderCreation::kFailed; }

std::optional<FileDescriptor> create_file_at(int folder, std::string_view name, unsigned) {
  std::optional<std::wstring> path = path_below(folder, name);
  if (!path) return std::nullopt;
  // CREATE_NEW refuses any existing name, a link included; Windows files carry no mode.
  HANDLE handle = CreateFileW(path->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  return owned(handle, _O_WRONLY);
}

bool remove_file_at(int folder, std::string_view name) {
  std::optional<std::wstring> path = path_below(folder, name);
  // DeleteFileW removes a file or a file link and refuses every folder.
  return path && DeleteFileW(path->c_str()) != 0;
}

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

std::FILE* reading_stream(FileDescriptor&) { return nullptr; }

std::optional<std::uint64_t> file_size(int file) {
  long long size = ::_filelengthi64(file);
  if (size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(size);
}

bool set_file_mode(int, unsigned) { return false; }

bool sync_data(int file) { return ::_commit(file) == 0; }

bool sync_all(int folder_or_file) {
  // Windows flushes no folder opened for reading. Nothing is left for it: a file's flush
  // carries the file's own name, and rename_replace_at writes its move through.
  if (is_folder_handle(handle_of(folder_or_file))) return true;
  return ::_commit(folder_or_file) == 0;
}

bool sync_file_system(int) { return false; }

bool rename_no_replace_at(int, std::string_view, int, std::string_view) { return false; }

bool rename_replace_at(int folder, std::string_view from_name, std::string_view to_name) {
  std::optional<std::wstring> from = path_below(folder, from_name);
  std::optional<std::wstring> to = path_below(folder, to_name);
  // The move replaces a file but never a folder, and is on the disk when it returns.
  return from && to &&
         MoveFileExW(from->c_str(), to->c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool try_lock(int file, LockKind kind) {
  HANDLE handle = handle_of(file);
  if (handle == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED whole{};
  DWORD flags = LOCKFILE_FAIL_IMMEDIATELY;
  if (kind == LockKind::kExclusive) flags |= LOCKFILE_EXCLUSIVE_LOCK;
  return LockFileEx(handle, flags, 0, MAXDWORD, MAXDWORD, &whole) != 0;
}

// Files and folders are opened here without delete sharing, so while the descriptor lives its
// name can be neither removed nor replaced: the name still being there is enough.
bool still_named(int folder, std::string_view name, int file) {
  std::optional<std::wstring> path = path_below(folder, name);
  return path && handle_of(file) != INVALID_HANDLE_VALUE &&
         GetFileAttributesW(path->c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace veldrin::platform
