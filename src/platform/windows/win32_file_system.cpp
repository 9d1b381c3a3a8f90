#include <windows.h>

#include <limits>
#include <memory>
#include <system_error>

#include "platform/file_system.h"

namespace veldrin::platform {

namespace {

namespace fs = std::filesystem;

// MAX_PATH and the terminator: the mount point's buffer the system call expects.
constexpr DWORD kVolumePathUnits = MAX_PATH + 1;

struct HandleClose {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleClose>;

bool path_exists(const fs::path& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::wstring> volume_path_of(const fs::path& path) {
  wchar_t volume[kVolumePathUnits] = {};
  if (!GetVolumePathNameW(path.c_str(), volume, kVolumePathUnits)) return std::nullopt;
  return std::wstring(volume);
}

}  // namespace

std::optional<std::uint64_t> volume_free_bytes(const fs::path& path) {
  std::error_code error;
  fs::path probe = fs::absolute(path, error);
  if (error || probe.empty()) return std::nullopt;
  while (!path_exists(probe)) {
    fs::path parent = probe.parent_path();
    if (parent.empty() || parent == probe) return std::nullopt;
    probe = parent;
  }
  std::optional<std::wstring> volume = volume_path_of(probe);
  if (!volume) return std::nullopt;
  DWORD sectors_per_cluster = 0, bytes_per_sector = 0, free_clusters = 0, total_clusters = 0;
  if (!GetDiskFreeSpaceW(volume->c_str(), &sectors_per_cluster, &bytes_per_sector, &free_clusters,
                         &total_clusters)) {
    return std::nullopt;
  }
  // Two 32-bit factors cannot overflow 64 bits; the third may.
  std::uint64_t cluster_bytes = std::uint64_t{sectors_per_cluster} * bytes_per_sector;
  if (cluster_bytes != 0 &&
      free_clusters > std::numeric_limits<std::uint64_t>::max() / cluster_bytes) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return cluster_bytes * free_clusters;
}

bool rename_no_replace(const fs::path& from, const fs::path& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails on any existing target, file or folder.
  return MoveFileExW(from.c_str(), to.c_str(), 0) != 0;
}

std::optional<fs::path> canonical_path(const fs::path& path) {
  // Backup semantics open folders as well as files; no access right is asked for.
  OwnedHandle handle(CreateFileW(path.c_str(), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (handle.get() == INVALID_HANDLE_VALUE) {
    (void)handle.release();
    return std::nullopt;
  }
  std::wstring final_path(MAX_PATH, L'\0');
  for (;;) {
    DWORD units = GetFinalPathNameByHandleW(handle.get(), final_path.data(),
                                            static_cast<DWORD>(final_path.size()),
                                            FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (units == 0) return std::nullopt;
    if (units < final_path.size()) {
      final_path.resize(units);
      return fs::path(final_path);
    }
    final_path.resize(units);  // the size asked for, its terminator included
  }
}

bool path_is_file(const fs::path& path) {
  // Opening the path follows links, so the attributes are those of what it leads to.
  OwnedHandle handle(CreateFileW(path.c_str(), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (handle.get() == INVALID_HANDLE_VALUE) {
    (void)handle.release();
    return false;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  return GetFileInformationByHandle(handle.get(), &information) &&
         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         GetFileType(handle.get()) == FILE_TYPE_DISK;
}

std::optional<bool> is_mount_point(const fs::path& folder) {
  std::error_code error;
  fs::path absolute = fs::absolute(folder, error);
  if (error || !path_exists(absolute)) return std::nullopt;
  std::optional<std::wstring> volume = volume_path_of(absolute);
  if (!volume) return std::nullopt;
  std::wstring own = absolute.native();
  if (own.empty() || own.back() != L'\\') own.push_back(L'\\');
  // The system gives the mount point with a final separator, in its own letter case.
  return CompareStringOrdinal(own.c_str(), static_cast<int>(own.size()), volume->c_str(),
                              static_cast<int>(volume->size()), TRUE) == CSTR_EQUAL;
}

unsigned current_umask() { return 0; }

}  // namespace veldrin::platform
