/*
 * Starts, at most once per process, a private dbus-daemon with no service activation and points
 * DBUS_SESSION_BUS_ADDRESS at it, after making and exporting a fresh root with HOME, XDG data,
 * cache, config and runtime folders. The keyring start then runs gnome-keyring-daemon on that bus
 * and polls it over a separate connection. Every started pid goes into one static list, whose
 * destructor at exit stops them newest first and removes the root. The public start functions keep
 * their first outcome in function-local statics, while restart stops the keyring and starts
 * another over the same folders.
 */
#include "support/private_bus.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/fresh_home.h"

namespace veldrin::testing {

namespace {

// No service activation: nothing but what the test starts answers on this bus.
constexpr const char* kBusConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

constexpr const char* kKeyringPassword = "veldrin-test-keyring";

// What the process started, stopped and removed at exit (the keyring before its bus).
struct Children {
  std::vector<pid_t> pids;
  std::string root;
  // Runs when the static in children() is destroyed at process exit; the pids are walked backwards
  // so the keyring stops before the bus.
  ~Children() {
    for (auto it = pids.rbegin(); it != pids.rend(); ++it) {
      kill(*it, SIGTERM);
      waitpid(*it, nullptr, 0);
    }
    std::error_code ignored;
    if (!root.empty()) std::filesystem::remove_all(root, ignored);
  }
};

Children& children() {
  static Children all;
  return all;
}

std::string& root_folder() { return children().root; }

// Starts the program with stdin and stdout bound to the given descriptors (-1: /dev/null),
// and its stderr kept or silenced.
pid_t spawn(const std::vector<std::string>& argv, int stdin_fd, int stdout_fd, int keep_fd,
            bool quiet) {
  pid_t parent = getpid();
  pid_t pid = fork();
  // In the parent this returns the child's pid, or -1 when fork failed; only the child goes on
  // past this line.
  if (pid != 0) return pid;
  // The child gets SIGTERM if the test process dies, and the getppid check covers a parent that
  // died before prctl took effect.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(127);
  int null_fd = open("/dev/null", O_RDWR);
  dup2(stdin_fd >= 0 ? stdin_fd : null_fd, STDIN_FILENO);
  dup2(stdout_fd >= 0 ? stdout_fd : null_fd, STDOUT_FILENO);
  if (quiet) dup2(null_fd, STDERR_FILENO);
  // Descriptors 3 to 1023 inherited from the test process are closed, except keep_fd, which
  // dbus-daemon needs for printing its address.
  for (int fd = 3; fd < 1024; ++fd) {
    if (fd != keep_fd) close(fd);
  }
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // Execvp searches PATH; when it fails the child exits with 127 while spawn has already returned
  // a pid, so callers notice only through the missing address or readiness.
  execvp(args[0], args.data());
  _exit(127);
}

bool make_folders(std::string* error) {
  const std::string root = make_fresh_home();
  if (root.empty()) {
    *error = "cannot create a temporary folder";
    return false;
  }
  root_folder() = root;
  std::vector<std::pair<const char*, std::string>> folders = fresh_home_variables(root);
  // XDG_RUNTIME_DIR is added here for the bus and keyring; fresh_home_variables does not include
  // it.
  folders.emplace_back("XDG_RUNTIME_DIR", root + "/runtime");
  for (const auto& [name, folder] : folders) {
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
      *error = "cannot create the test folders";
      return false;
    }
  }
  // The variables are set only after every folder exists, so a failed mkdir leaves the environment
  // unchanged.
  for (const auto& [name, folder] : folders) setenv(name, folder.c_str(), 1);
  return true;
}

bool start_bus_once(std::string* error) {
  if (!make_folders(error)) return false;
  const std::string config = root_folder() + "/bus.conf";
  std::ofstream(config) << kBusConfig;

  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    *error = "cannot create a pipe";
    return false;
  }
  // --print-address=N makes the daemon write its address and a newline to descriptor N, which is
  // the pipe's write end kept open in the child.
  pid_t pid = spawn({"dbus-daemon", "--config-file=" + config, "--nofork",
                     "--print-address=" + std::to_string(pipe_fds[1])},
                    -1, -1, pipe_fds[1], /*quiet=*/true);
  // With the parent's copy closed, the read below ends at end of file if the daemon exits without
  // printing.
  close(pipe_fds[1]);
  if (pid < 0) {
    close(pipe_fds[0]);
    *error = "cannot start dbus-daemon";
    return false;
  }
  // Recorded before the address is checked, so a daemon that printed nothing is still stopped at
  // exit.
  children().pids.push_back(pid);
  std::string address;
  char c;
  while (read(pipe_fds[0], &c, 1) == 1 && c != '\n') address += c;
  close(pipe_fds[0]);
  if (address.empty()) {
    *error = "dbus-daemon printed no address";
    return false;
  }
  // Set in this process's environment, so every later session-bus connection, including the code
  // under test's, goes to the private bus.
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  return true;
}

// A connection of the helper's own, so the process's shared session connection is made only
// by the code under test.
GDBusConnection* helper_connection() {
  // The message-bus flag makes it register on the bus as a client; this returns null when the
  // connection fails, which start_keyring reports.
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  return g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
}

// Whether the keyring answers with a default collection (made when it was unlocked).
bool keyring_ready(GDBusConnection* connection) {
  // Uses no auto-start and a 1000 ms timeout; the reply is null while nothing owns the secrets
  // name yet or when the call fails.
  GVariant* reply = g_dbus_connection_call_sync(
      connection, "org.freedesktop.secrets", "/org/freedesktop/secrets",
      "org.freedesktop.Secret.Service", "ReadAlias", g_variant_new("(s)", "default"),
      G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, nullptr);
  if (reply == nullptr) return false;
  const char* path = nullptr;
  g_variant_get(reply, "(&o)", &path);
  // An object path of "/" means the default alias names no collection yet.
  bool ready = std::strcmp(path, "/") != 0;
  g_variant_unref(reply);
  return ready;
}

// -1 while no keyring started by this process is running.
pid_t& keyring_pid() {
  static pid_t pid = -1;
  return pid;
}

// Starts the daemon and waits for its default collection; the login keyring it made before
// is unlocked again with the same password.
bool start_keyring(std::string* error) {
  int input[2];
  if (pipe(input) != 0) {
    *error = "cannot create a pipe";
    return false;
  }
  // Stdin is the pipe's read end, through which --unlock takes the password; stderr stays visible.
  pid_t pid = spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                    input[0], -1, -1, /*quiet=*/false);
  close(input[0]);
  if (pid < 0) {
    close(input[1]);
    *error = "cannot start gnome-keyring-daemon";
    return false;
  }
  children().pids.push_back(pid);
  keyring_pid() = pid;
  // The daemon reads the password up to the end of its input.
  ssize_t written = write(input[1], kKeyringPassword, std::strlen(kKeyringPassword));
  close(input[1]);
  if (written < 0) {
    *error = "cannot hand the password to gnome-keyring-daemon";
    return false;
  }

  GDBusConnection* connection = helper_connection();
  if (connection == nullptr) {
    *error = "cannot connect to the private bus";
    return false;
  }
  bool ready = false;
  // Up to 200 checks 50 ms apart, which is about ten seconds of sleeping on top of the calls' own
  // time.
  for (int attempt = 0; attempt < 200 && !ready; ++attempt) {
    ready = keyring_ready(connection);
    if (!ready) g_usleep(50 * 1000);
  }
  // The helper connection is closed, so only the code under test keeps a connection to the bus.
  g_dbus_connection_close_sync(connection, nullptr, nullptr);
  g_object_unref(connection);
  if (!ready) *error = "gnome-keyring-daemon did not offer a default collection";
  return ready;
}

// Start_private_bus caches its result, so the bus starts only once even if the keyring start comes
// later.
bool start_keyring_once(std::string* error) {
  return start_private_bus(error) && start_keyring(error);
}

}  // namespace

// The static is initialised on the first call only, so later calls return the first outcome and
// copy its error text, even when that start failed.
bool start_private_bus(std::string* error) {
  static std::string failure;
  static const bool started = start_bus_once(&failure);
  *error = failure;
  return started;
}

// Only the first keyring start goes through here; restarts call start_keyring directly.
bool start_private_keyring(std::string* error) {
  static std::string failure;
  static const bool started = start_keyring_once(&failure);
  *error = failure;
  return started;
}

// Does nothing when no keyring runs; the pid is dropped from the list so that the exit cleanup
// does not signal it again.
void stop_private_keyring() {
  pid_t& pid = keyring_pid();
  if (pid < 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  std::erase(children().pids, pid);
  pid = -1;
}

// If start_private_keyring makes the first start here, that keyring is stopped at once; the new
// daemon reuses the same folders and password, so it reopens the login keyring with its items.
bool restart_private_keyring(std::string* error) {
  std::string failure;
  if (!start_private_keyring(&failure)) {
    *error = failure;
    return false;
  }
  stop_private_keyring();
  return start_keyring(error);
}

}  // namespace veldrin::testing
