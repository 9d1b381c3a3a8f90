/*
 * Runs the stalling HTTPS download server as a node child process, and drives the launcher page's
 * bridge from a test. The constructor spawns node with the script and the demo release's
 * certificate and key, then reads the port that the script prints as its first line of output; the
 * destructor terminates and reaps that child. release() builds a release description whose
 * download URL points at that port. start_install and invoke hand their arguments to an
 * asynchronous page script through run_async and flatten its answer to one string.
 */
#include "stalled_file_server.h"

#include <glib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace veldrin::e2e {

namespace fs = std::filesystem;

StalledFileServer::StalledFileServer() {
  // The certificate and key sit in a keys folder beside the demo release JSON.
  const std::string keys = fs::path(VELDRIN_DEMO_RELEASE_JSON).parent_path() / "keys";
  const std::string script = fs::path(VELDRIN_SOURCE_DIR) / "tests/e2e/stalled_file_server.mjs";
  const std::string certificate = keys + "/server.pem", key = keys + "/server.key";
  gchar* argv[] = {const_cast<gchar*>("node"), const_cast<gchar*>(script.c_str()),
                   const_cast<gchar*>(certificate.c_str()), const_cast<gchar*>(key.c_str()),
                   nullptr};
  gint output = -1;
  GPid pid = 0;
  // It ends with the test process, should the test die first.
  if (!g_spawn_async_with_pipes(
          nullptr, argv, nullptr,
          static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                   G_SPAWN_STDERR_TO_DEV_NULL),
          [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGTERM); }, nullptr, &pid, nullptr, &output,
          nullptr, nullptr)) {
    // On a failed spawn pid_ and port_ stay 0, so the destructor does nothing and port() reports
    // 0.
    return;
  }
  pid_ = pid;
  // The first line of output carries the port: "43817\n" yields 43817, and text that is not a
  // number yields 0 through atoi.
  FILE* lines = fdopen(output, "r");
  char line[32] = {};
  if (lines != nullptr && std::fgets(line, sizeof line, lines) != nullptr) port_ = std::atoi(line);
  if (lines != nullptr) std::fclose(lines);
}

StalledFileServer::~StalledFileServer() {
  if (pid_ == 0) return;
  // The child was spawned with G_SPAWN_DO_NOT_REAP_CHILD, so waitpid is needed here to reap it
  // once SIGTERM ends it.
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

Json StalledFileServer::release() const {
  return {{"version", "9.9.9"},
          {"downloadUrl", "https://127.0.0.1:" + std::to_string(port_) + "/veldrin.zip"},
          {"size", 1024 * 1024},
          {"sha256", std::string(64, 'a')},
          {"executable", "veldrin"}};
}

std::string start_install(const Session& session, const std::string& folder, const Json& game) {
  Json answer = run_async(session, R"JS(
      const done = arguments[arguments.length - 1];
      const [folder, game] = arguments;
      window.__VELDRIN_HOST__.invoke('start_game_install', {installPath: folder, game})
          .then(() => done('started'), (e) => done('refused: ' + e));)JS",
                          Json::array({folder, game}));
  // A non-string answer is run_async's {webdriver: ...} wrapper for a driver error; dumping it
  // keeps that error in the returned text.
  return answer.is_string() ? answer.get<std::string>() : answer.dump();
}

std::string invoke(const Session& session, const std::string& command) {
  Json answer = run_async(session, R"JS(
      const done = arguments[arguments.length - 1];
      window.__VELDRIN_HOST__.invoke(arguments[0])
          .then((value) => done(JSON.stringify(value)), (e) => done('refused: ' + e));)JS",
                          Json::array({command}));
  return answer.is_string() ? answer.get<std::string>() : answer.dump();
}

}  // namespace veldrin::e2e
