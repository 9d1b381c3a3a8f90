#pragma once
// Starting a downloaded launcher installer, which outlives the launcher. Any thread.

#include <string>

#include "common/result.h"

namespace veldrin::platform {

inline constexpr const char* kInstallerNotStarted = "The installer could not be started.";

struct InstallerLaunch {
  std::string program;     // the setup program, or msiexec for a package
  std::string parameters;  // the whole parameter text, as the Windows shell hands it over
};

class InstallerStart {
 public:
  virtual ~InstallerStart() = default;
  // Succeeds once the program has begun to run; fails with kInstallerNotStarted when it
  // cannot be executed. Nothing is left behind on failure.
  virtual Status start(const InstallerLaunch& launch) = 0;
};

// Linux: a detached process in a session of its own, with only standard input, output and
// error (all /dev/null) open and the environment the launcher was given
// (started_program_environment). The parameter text arrives as one argument, whole, as it would
// on Windows; a Windows program cannot be executed here, so its start fails.
InstallerStart& detached_installer_start();

// Windows: the shell's "open" of the program with the parameter text, no working folder,
// shown normally (ShellExecuteW). Fails when the shell reports that it started nothing.
InstallerStart& shell_installer_start();

// The installer start of the system the launcher runs on: one of the two above.
InstallerStart& system_installer_start();

}  // namespace veldrin::platform
