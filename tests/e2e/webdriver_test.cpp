// The automation build started by WebKitWebDriver answers "launcher_health" from its page.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "common/json.h"

namespace veldrin {
namespace {

constexpr const char* kDriver = "/usr/bin/WebKitWebDriver";

struct Reply {
  long status = 0;
  Json body;
};

size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// One WebDriver request; status 0 when the driver could not be reached.
Reply request(const std::string& method, const std::string& url, const Json* body = nullptr) {
  CURL* curl = curl_easy_init();
  std::string received, sent = body != nullptr ? body->dump() : std::string();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
  if (body != nullptr) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, sent.c_str());
  Reply reply;
  if (curl_easy_perform(curl) == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    reply.body = Json::parse(received, nullptr, false);
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return reply;
}

int free_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// The driver in a process group of its own, so the launcher it starts (and the launcher's
// web processes) go with it.
class Driver {
 public:
  explicit Driver(int port) {
    std::string port_option = "--port=" + std::to_string(port);
    gchar* argv[] = {const_cast<gchar*>(kDriver), port_option.data(), nullptr};
    GError* error = nullptr;
    started_ = g_spawn_async(
        nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, [](gpointer) { setpgid(0, 0); }, nullptr,
        &pid_, &error);
    if (error != nullptr) g_error_free(error);
  }
  ~Driver() {
    if (!started_) return;
    kill(-pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(-pid_, SIGKILL);
  }
  bool started() const { return started_; }

 private:
  GPid pid_ = 0;
  bool started_ = false;
};

TEST(WebDriver, DrivesTheLauncherPageAndGetsItsHealth) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true") FAIL() << "no display under CI";
    GTEST_SKIP() << "no display";
  }
  ASSERT_EQ(access(kDriver, X_OK), 0) << "WebKitWebDriver is missing (webkit2gtk-driver)";

  // The launcher started by the driver inherits a private home.
  char pattern[] = "/tmp/veldrin-e2e-XXXXXX";
  std::string home = mkdtemp(pattern);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);

  struct RemovedAtEnd {
    std::string path;
    ~RemovedAtEnd() { std::filesystem::remove_all(path); }
  } removed{home};  // after the driver and the launcher have gone

  int port = free_port();
  Driver driver(port);
  ASSERT_TRUE(driver.started());
  std::string base = "http://127.0.0.1:" + std::to_string(port);
  bool ready = false;
  for (int attempt = 0; attempt < 100 && !ready; ++attempt) {
    Reply status = request("GET", base + "/status");
    ready = status.status == 200;
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(ready) << "the driver did not come up";

  Json capabilities = {
      {"capabilities",
       {{"alwaysMatch",
         {{"webkitgtk:browserOptions",
           {{"binary", VELDRIN_AUTOMATION_LAUNCHER}, {"args", Json::array({"--automation"})}}}}}}}};
  Reply session = request("POST", base + "/session", &capabilities);
  ASSERT_EQ(session.status, 200) << session.body.dump();
  std::string id = session.body["value"]["sessionId"].get<std::string>();

  Json script = {
      {"script",
       "const done = arguments[arguments.length - 1];"
       "window.__VELDRIN_HOST__.invoke('launcher_health').then(done, (e) => done({rejected: e}));"},
      {"args", Json::array()}};
  Reply health = request("POST", base + "/session/" + id + "/execute/async", &script);
  EXPECT_EQ(health.status, 200) << health.body.dump();
  // The driver writes the page's object anew, so compare without key order.
  EXPECT_EQ(nlohmann::json::parse(health.body["value"].dump()),
            nlohmann::json::parse(R"({"native_services_ready":true,"phase":1})"))
      << health.body.dump();

  request("DELETE", base + "/session/" + id);
}

}  // namespace
}  // namespace veldrin
