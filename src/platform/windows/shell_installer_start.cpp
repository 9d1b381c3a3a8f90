/*
 * Starts an installer through the Windows shell's open verb, with the launch parameters as its
 * command line; a single static instance serves as the system's installer start.
 */
#include <windows.h>

#include <shellapi.h>

#include <cstdint>

#include "platform/installer_start.h"
#include "platform/windows/wide_text.h"

namespace veldrin::platform {

namespace {

class ShellInstallerStart final : public InstallerStart {
 public:
  Status start(const InstallerLaunch& launch) override {
    std::optional<std::wstring> program = to_wide(launch.program);
    std::optional<std::wstring> parameters = to_wide(launch.parameters);
    // Text that cannot become wide text fails before anything is run.
    if (!program || !parameters) return fail(kInstallerNotStarted);
    // Empty parameters are passed as null rather than as an empty string.
    HINSTANCE result =
        ShellExecuteW(nullptr, L"open", program->c_str(),
                      parameters->empty() ? nullptr : parameters->c_str(), nullptr, SW_SHOW);
    // Values up to 32 are the shell's error codes.
    if (reinterpret_cast<std::intptr_t>(result) <= 32) return fail(kInstallerNotStarted);
    return ok();
  }
};

}  // namespace

InstallerStart& shell_installer_start() {
  static ShellInstallerStart start;
  return start;
}

InstallerStart& system_installer_start() { return shell_installer_start(); }

}  // namespace veldrin::platform
