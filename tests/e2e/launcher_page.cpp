#include "launcher_page.h"

#include <arpa/inet.h>
#include <glib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "support/private_bus.h"
#include "window_capture.h"

namespace veldrin::e2e {

namespace {

using std::chrono::milliseconds;

constexpr const char* kIdentifierField = "input[name='identifier']";
constexpr const char* kPasswordField = "input[name='password'][type='password']";
constexpr const char* kSignIn = "//form//button[@type='submit' and normalize-space(.)='Sign in']";

bool accepts_connections(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

Json run_script(const Session& session, const std::string& script, Json args = Json::array()) {
  Json body = {{"script", script}, {"args", std::move(args)}};
  return session.command("POST", "/execute/sync", &body).body["value"];
}

}  // namespace

void LauncherFlow::SetUp() {
  std::string missing = missing_desktop();
  if (missing.empty() && !testing::start_private_keyring(&missing)) missing = "keyring: " + missing;
  if (missing.empty()) return;
  if (testing::running_under_ci()) FAIL() << missing << " under CI";
  GTEST_SKIP() << missing;
}

DemoReleaseApi::DemoReleaseApi(const std::string& source_dir, const std::string& demo_release_json,
                               int port)
    : origin_("http://127.0.0.1:" + std::to_string(port)) {
  std::ifstream release_file(demo_release_json);
  const Json release = Json::parse(release_file, nullptr, false);
  if (!release.is_object() || !release["files"]["port"].is_number_integer()) {
    failure_ = "no demo release in " + demo_release_json;
    return;
  }
  const int files_port = release["files"]["port"].get<int>();
  // Servers left by someone else would answer for ours.
  if (accepts_connections(port) || accepts_connections(files_port)) {
    failure_ = "ports " + std::to_string(port) + " or " + std::to_string(files_port) + " are taken";
    return;
  }
  std::string server = source_dir + "/tools/local-api/server.mjs";
  std::string port_text = std::to_string(port);
  std::string release_path = demo_release_json;
  gchar* argv[] = {const_cast<gchar*>("node"),
                   server.data(),
                   const_cast<gchar*>("--port"),
                   port_text.data(),
                   const_cast<gchar*>("--demo-release"),
                   release_path.data(),
                   nullptr};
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
  // The file server listens after the API, and the server prints its address once both do.
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (http_request("GET", origin_ + "/api/health").status == 200 &&
        accepts_connections(files_port)) {
      return;
    }
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = 0;
      failure_ = "the local web API ended at start (see its output above)";
      return;
    }
    std::this_thread::sleep_for(milliseconds(50));
  }
  failure_ = "the local web API or its demo file server did not come up";
}

DemoReleaseApi::~DemoReleaseApi() {
  if (pid_ == 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

std::string sign_in(const Session& session, const std::string& user, const std::string& password,
                    const std::string& shown) {
  const std::string identifier = session.wait_for_css(kIdentifierField, std::chrono::seconds(30));
  if (identifier.empty()) return "no sign-in form; the page shows:\n" + session.page_text();
  if (!session.type(identifier, user) ||
      !session.type(session.find_css(kPasswordField), password) ||
      !session.click(session.find_xpath(kSignIn))) {
    return "the sign-in form did not take the input; the page shows:\n" + session.page_text();
  }
  if (session.wait_for_css(shown, std::chrono::seconds(15)).empty()) {
    return "no " + shown + " after signing in; the page shows:\n" + session.page_text();
  }
  return "";
}

bool open_path(const Session& session, const std::string& path) {
  const std::string origin = run_script(session, "return location.origin;").get<std::string>();
  Json target = {{"url", origin + path}};
  return session.command("POST", "/url", &target).status == 200;
}

bool wait_for_text(const Session& session, const std::string& selector, const std::string& text,
                   milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const std::string element = session.find_css(selector);
    if (!element.empty() && session.inner_text(element) == text) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(milliseconds(100));
  }
}

bool save_launcher_window(const Driver& driver, const Session& session, const std::string& name) {
  // The endless spinners do not count.
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (run_script(session,
                   "return document.getAnimations().filter((a) => a.playState === 'running' &&"
                   " a.effect.getTiming().iterations !== Infinity).length;") == 0) {
      break;
    }
    std::this_thread::sleep_for(milliseconds(50));
  }
  return save_window_of_process(driver.launcher_pid(),
                                std::filesystem::path(VELDRIN_SCREENSHOTS) / name);
}

}  // namespace veldrin::e2e
