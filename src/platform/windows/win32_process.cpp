#include <windows.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/process.h"

namespace veldrin::platform {

namespace {

// The process handles of started children until they are waited for. Holding the handle
// keeps the process id from being reused, so the wait finds the child it started.
struct Children {
  std::mutex mutex;
  std::map<std::uint32_t, HANDLE> handles;
};

Children& children() {
  static Children held;
  return held;
}

}  // namespace

std::uint32_t current_process_id() { return GetCurrentProcessId(); }

std::optional<std::uint32_t> spawn_game_process(const std::filesystem::path& program,
                                                const std::filesystem::path& working_folder) {
  // The command line holds only the program path; a Windows path has no double quote.
  std::wstring command_line = L"\"" + program.native() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // The launcher's environment and standard streams, and the handles it marked inheritable.
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      working_folder.c_str(), &startup, &started)) {
    return std::nullopt;
  }
  CloseHandle(started.hThread);
  std::lock_guard lock(children().mutex);
  children().handles[started.dwProcessId] = started.hProcess;
  return static_cast<std::uint32_t>(started.dwProcessId);
}

ProcessExit wait_for_process(std::uint32_t pid) {
  HANDLE process = nullptr;
  {
    std::lock_guard lock(children().mutex);
    auto found = children().handles.find(pid);
    if (found == children().handles.end()) return {};
    process = found->second;
    children().handles.erase(found);
  }
  ProcessExit exit{};
  DWORD code = 0;
  if (WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 &&
      GetExitCodeProcess(process, &code)) {
    // An exception status such as 0xC0000005 reads as the negative number it is as int32.
    exit = {true, static_cast<std::int32_t>(code)};
  }
  CloseHandle(process);
  return exit;
}

}  // namespace veldrin::platform
