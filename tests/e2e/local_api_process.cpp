/*
 * Spawns the local web API as a node child and blocks until it and any extra servers accept
 * connections, recording the reason in failure_ instead of throwing. pid_ is nonzero only while a
 * started child is unreaped, and the destructor signals and reaps only then.
 */
#include "local_api_process.h"

#include <arpa/inet.h>
#include <glib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "webdriver_client.h"

namespace veldrin::e2e {

namespace {

bool accepts_connections(int port) {
  // A loopback connect succeeds only when some listener holds the port; a refusal returns at once.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

}  // namespace

LocalApiProcess::LocalApiProcess(const std::string& source_dir, int port,
                                 const std::vector<std::string>& extra_arguments,
                                 const std::vector<int>& extra_ports)
    : origin_("http://127.0.0.1:" + std::to_string(port)) {
  std::vector<int> ports = extra_ports;
  // The API's own port is checked first, ahead of the extra ones.
  ports.insert(ports.begin(), port);
  // A server left on one of the ports by someone else would answer for ours.
  for (int taken : ports) {
    if (accepts_connections(taken)) {
      failure_ = "something already listens on port " + std::to_string(taken);
      return;
    }
  }
  std::vector<std::string> arguments = {"node", source_dir + "/tools/local-api/server.mjs",
                                        "--port", std::to_string(port)};
  arguments.insert(arguments.end(), extra_arguments.begin(), extra_arguments.end());
  std::vector<gchar*> argv;
  // argv points into `arguments`, which must outlive the spawn call.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  GPid pid = 0;
  GError* error = nullptr;
  const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                              G_SPAWN_STDOUT_TO_DEV_NULL);
  // The child-setup callback runs in the child before exec and asks the kernel to send SIGTERM
  // when the parent dies; DO_NOT_REAP_CHILD leaves reaping to the waitpid calls here.
  if (!g_spawn_async(
          nullptr, argv.data(), nullptr, flags, [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGTERM); },
          nullptr, &pid, &error)) {
    failure_ = std::string("cannot start node: ") + error->message;
    g_error_free(error);
    return;
  }
  pid_ = pid;
  // The extra servers may listen after the API does.
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (http_request("GET", origin_ + "/api/health").status == 200 &&
        std::all_of(extra_ports.begin(), extra_ports.end(), accepts_connections)) {
      return;
    }
    // A child that exited is reaped here, and pid_ is cleared so the destructor does not signal a
    // reused pid.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = 0;
      failure_ = "the local web API ended at start (see its output above)";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  failure_ = "the local web API or the servers it starts did not come up on " + origin_;
}

LocalApiProcess::~LocalApiProcess() {
  if (pid_ == 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace veldrin::e2e
