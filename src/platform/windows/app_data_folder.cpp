#include "platform/app_data_folder.h"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <memory>

namespace veldrin::platform {

namespace {

struct TaskMemFree {
  void operator()(wchar_t* text) const { CoTaskMemFree(text); }
};

}  // namespace

Result<std::filesystem::path> launcher_data_folder() {
  wchar_t* raw = nullptr;
  HRESULT result = SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &raw);
  // The folder text is the caller's to free even when the call fails.
  std::unique_ptr<wchar_t, TaskMemFree> folder(raw);
  if (FAILED(result) || folder == nullptr || folder.get()[0] == L'\0') {
    return fail(kLauncherDataUnavailable);
  }
  return std::filesystem::path(folder.get()) / kApplicationIdentifier;
}

}  // namespace veldrin::platform
