#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/environment.h"
#include "platform/installer_start.h"

namespace veldrin::platform {

namespace {

// Runs in the forked child of a threaded process: async-signal-safe calls only.
[[noreturn]] void report_and_exit(int report_fd) {
  int error = errno;
  [[maybe_unused]] ssize_t written = write(report_fd, &error, sizeof error);
  _exit(127);
}

[[noreturn]] void run_installer(char* const* argv, char* const* envp, int report_fd) {
  if (setsid() < 0) report_and_exit(report_fd);
  // A second fork leaves the installer without a parent that waits for it.
  pid_t installer = fork();
  if (installer < 0) report_and_exit(report_fd);
  if (installer > 0) _exit(0);
  int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd < 0) report_and_exit(report_fd);
  for (int fd = 0; fd < 3; ++fd) {
    if (fd != null_fd && dup2(null_fd, fd) < 0) report_and_exit(report_fd);
  }
  if (null_fd < 3 && fcntl(null_fd, F_SETFD, 0) < 0) report_and_exit(report_fd);
  // Everything past the standard three closes at exec, the report pipe with it, so a
  // successful exec shows as the end of the pipe.
  if (syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0) report_and_exit(report_fd);
  execve(argv[0], argv, envp);
  report_and_exit(report_fd);
}

class DetachedInstallerStart final : public InstallerStart {
 public:
  Status start(const InstallerLaunch& launch) override {
    std::vector<std::string> arguments = {launch.program};
    if (!launch.parameters.empty()) arguments.push_back(launch.parameters);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Built before the fork: the child of a threaded process may not allocate.
    std::vector<std::string> environment = started_program_environment();
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return fail(kInstallerNotStarted);
    pid_t child = fork();
    if (child == 0) {
      close(report[0]);
      run_installer(argv.data(), envp.data(), report[1]);
    }
    close(report[1]);
    if (child < 0) {
      close(report[0]);
      return fail(kInstallerNotStarted);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    do {
      got = read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      return fail(kInstallerNotStarted);
    }
    return ok();
  }
};

}  // namespace

InstallerStart& detached_installer_start() {
  static DetachedInstallerStart start;
  return start;
}

InstallerStart& system_installer_start() { return detached_installer_start(); }

}  // namespace veldrin::platform
