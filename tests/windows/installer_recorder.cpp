// A stand-in installer: records its command line, then each argument as the system's own
// parser splits it, one per line (UTF-16), in the file VELDRIN_RECORD_TO names. The record
// is written beside it and then moved into place, so a reader never sees half of it.

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

int main() {
  wchar_t target[MAX_PATH] = {};
  if (GetEnvironmentVariableW(L"VELDRIN_RECORD_TO", target, MAX_PATH) == 0) return 90;
  const wchar_t* line = GetCommandLineW();
  std::wstring record = line;
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(line, &count);
  for (int i = 1; arguments != nullptr && i < count; ++i)
    record += L"\n" + std::wstring(arguments[i]);
  LocalFree(arguments);
  std::wstring partial = std::wstring(target) + L".partial";
  FILE* file = _wfopen(partial.c_str(), L"wb");
  if (file == nullptr) return 91;
  std::fwrite(record.data(), sizeof(wchar_t), record.size(), file);
  std::fclose(file);
  return MoveFileExW(partial.c_str(), target, MOVEFILE_REPLACE_EXISTING) ? 0 : 92;
}
