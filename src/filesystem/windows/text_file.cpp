// The Windows form of text_file.h. Handles are opened uninheritable, so a game started
// meanwhile never holds the record or the marker.

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

#include "common/utf8.h"
#include "filesystem/text_file.h"
#include "platform/process.h"

namespace veldrin::filesystem {

namespace {

struct HandleClose {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleClose>;

OwnedHandle open_handle(const std::filesystem::path& path, DWORD access, DWORD creation) {
  HANDLE handle = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  return OwnedHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

}  // namespace

std::optional<std::string> read_text_file(const std::filesystem::path& path) {
  // A folder cannot be opened this way, so only files are read.
  OwnedHandle file = open_handle(path, GENERIC_READ, OPEN_EXISTING);
  if (file == nullptr || GetFileType(file.get()) != FILE_TYPE_DISK) return std::nullopt;
  std::string bytes;
  char buffer[8192];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) return std::nullopt;
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  if (!is_valid_utf8(bytes)) return std::nullopt;
  return bytes;
}

bool write_file(const std::filesystem::path& path, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  std::filesystem::path temporary = path;
  temporary += L".new-" + std::to_wstring(platform::current_process_id()) + L"-" +
               std::to_wstring(counter++);
  OwnedHandle file = open_handle(temporary, GENERIC_WRITE, CREATE_NEW);
  if (file == nullptr) return false;
  bool written = true;
  while (written && !bytes.empty()) {
    DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD put = 0;
    written = WriteFile(file.get(), bytes.data(), chunk, &put, nullptr) && put != 0;
    bytes.remove_prefix(put);
  }
  // The bytes reach the disk before the name points at them; the move itself is written
  // through, so after a power loss the file holds the old text or the new.
  written = written && FlushFileBuffers(file.get());
  written = CloseHandle(file.release()) != 0 && written;
  if (!written || !MoveFileExW(temporary.c_str(), path.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace veldrin::filesystem
