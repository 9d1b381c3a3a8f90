// Started as a game by the process tests: writes its working folder and its command line to
// the file VELDRIN_PROBE_OUT names, then exits with the status VELDRIN_PROBE_EXIT holds.

#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain() {
  wchar_t out[MAX_PATH] = {}, code[32] = {}, folder[MAX_PATH] = {};
  if (GetEnvironmentVariableW(L"VELDRIN_PROBE_OUT", out, MAX_PATH) == 0) return 90;
  GetEnvironmentVariableW(L"VELDRIN_PROBE_EXIT", code, 32);
  GetCurrentDirectoryW(MAX_PATH, folder);
  FILE* file = _wfopen(out, L"wb");
  if (file == nullptr) return 91;
  std::fwrite(folder, sizeof(wchar_t), std::wcslen(folder), file);
  std::fwrite(L"\n", sizeof(wchar_t), 1, file);
  const wchar_t* line = GetCommandLineW();
  std::fwrite(line, sizeof(wchar_t), std::wcslen(line), file);
  std::fclose(file);
  return static_cast<int>(std::wcstoul(code, nullptr, 0));
}
