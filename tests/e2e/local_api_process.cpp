#include "local_api_process.h"

#include <glib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "webdriver_client.h"

namespace veldrin::e2e {

LocalApiProcess::LocalApiProcess(const std::string& source_dir, int port)
    : origin_("http://127.0.0.1:" + std::to_string(port)) {
  // A server left on the port by someone else would answer for ours.
  if (http_request("GET", origin_ + "/api/health").status != 0) {
    failure_ = "something already listens on " + origin_;
    return;
  }
  std::string server = source_dir + "/tools/local-api/server.mjs";
  std::string port_text = std::to_string(port);
  gchar* argv[] = {const_cast<gchar*>("node"), server.data(), const_cast<gchar*>("--port"),
                   port_text.data(), nullptr};
  GPid pid = 0;
  GError* error = nullptr;
  const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                              G_SPAWN_STDOUT_TO_DEV_NULL);
  if (!g_spawn_async(
          nullptr, argv, nullptr, flags, [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGTERM); },
          nullptr, &pid, &error)) {
    failure_ = std::string("cannot start node: ") + error->message;
    g_error_free(error);
    return;
  }
  pid_ = pid;
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (http_request("GET", origin_ + "/api/health").status == 200) return;
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = 0;
      failure_ = "the local web API ended at start (see its output above)";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  failure_ = "the local web API did not answer /api/health on " + origin_;
}

LocalApiProcess::~LocalApiProcess() {
  if (pid_ == 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace veldrin::e2e
