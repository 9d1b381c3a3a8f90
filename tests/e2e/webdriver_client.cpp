/*
 * Speaks WebDriver over HTTP to a WebKitWebDriver child process. Every request goes through
 * http_request, one blocking libcurl transfer. Driver spawns the driver in a process group of its
 * own on a port from free_port and polls /status until it answers; later it finds the launcher
 * among the group's members and tears the whole group down. Session::start posts capabilities
 * naming the automation launcher, and each later command is a request under /session/<id>, with
 * element references read from the element key.
 */
#include "webdriver_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <glib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "support/processes.h"

namespace veldrin::e2e {

namespace {

// missing_desktop checks that this path is executable, so a test can skip before any Driver is
// built.
constexpr const char* kDriver = "/usr/bin/WebKitWebDriver";
// The key under which WebDriver hands out element references.
constexpr const char* kElementKey = "element-6066-11e4-a52e-4f735466cecf";

// libcurl write callback: it appends each chunk to the std::string given as CURLOPT_WRITEDATA, and
// returning the full byte count tells curl the chunk was taken.
size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// The running processes of the group; zombies no longer count.
std::vector<int> group_members(int group) {
  std::vector<int> members;
  for (const testing::ProcessEntry& process : testing::list_processes()) {
    // A process that exited but is not yet reaped stays listed in state Z; counting it would keep
    // wait_until_gone waiting on a process that no longer runs.
    if (process.group == group && process.state != 'Z') members.push_back(process.pid);
  }
  return members;
}

// Polls every 50 ms, and returns false only once a listing still shows members after the deadline.
bool wait_until_gone(int group, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!group_members(group).empty()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace

Reply http_request(const std::string& method, const std::string& url, const Json* body) {
  CURL* curl = curl_easy_init();
  // The body is serialized into `sent`, which must outlive curl_easy_perform because
  // CURLOPT_POSTFIELDS does not copy the data.
  std::string received, sent = body != nullptr ? body->dump() : std::string();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // CUSTOMREQUEST sets the verb, so GET, DELETE and POST all take this one path.
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // Proxy settings from the environment must not divert requests meant for loopback servers.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
  if (body != nullptr) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, sent.c_str());
  Reply reply;
  // On a transport failure (refused connection, timeout) status stays 0; Driver's readiness loop
  // and Session::start rely on that.
  if (curl_easy_perform(curl) == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    // Parsing without exceptions turns a body that is not JSON into a discarded value instead of a
    // throw.
    reply.body = Json::parse(received, nullptr, false);
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return reply;
}

// Binding to port 0 lets the kernel pick a free port; getsockname reads it back, and the socket is
// closed so the driver can bind that port itself.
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

std::string missing_desktop() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return "no display";
  if (access(kDriver, X_OK) != 0) return "WebKitWebDriver is missing (webkit2gtk-driver)";
  return "";
}

Driver::Driver(const std::string& target) {
  const int port = free_port();
  std::string port_option = "--port=" + std::to_string(port);
  std::string target_option = "--target=" + target;
  gchar* argv[] = {const_cast<gchar*>(kDriver), port_option.data(),
                   target.empty() ? nullptr : target_option.data(), nullptr};
  GPid pid = 0;
  GError* error = nullptr;
  if (!g_spawn_async(
          nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, [](gpointer) { setpgid(0, 0); },
          nullptr, &pid, &error)) {
    g_error_free(error);
    // pid_ stays 0 and ready_ false, so Session::start reports that the driver did not come up.
    return;
  }
  pid_ = pid;
  base_ = "http://127.0.0.1:" + std::to_string(port);
  // Up to 100 tries, 100 ms apart: about ten seconds plus the time the requests take.
  for (int attempt = 0; attempt < 100 && !ready_; ++attempt) {
    ready_ = http_request("GET", base_ + "/status").status == 200;
    if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

int Driver::launcher_pid() const {
  if (pid_ == 0) return 0;
  // The launcher is the group member whose /proc/<pid>/exe resolves to the automation build; a
  // member whose link cannot be read, such as one that just exited, is skipped.
  for (int member : group_members(pid_)) {
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(member) + "/exe", error);
    if (!error && exe == VELDRIN_AUTOMATION_LAUNCHER) return member;
  }
  return 0;
}

bool Driver::launcher_ended() const {
  // 100 checks, 50 ms apart, give the five seconds that the header promises.
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (launcher_pid() == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool Driver::stop() {
  if (pid_ == 0) return true;
  const int group = pid_;
  // Clearing the fields first makes a later stop, such as the destructor's after an explicit call,
  // return true at once.
  pid_ = 0;
  ready_ = false;
  // A negative pid signals every member of the group; waitpid then reaps the driver itself, while
  // the rest are watched through the process list.
  kill(-group, SIGTERM);
  waitpid(group, nullptr, 0);
  if (wait_until_gone(group, std::chrono::seconds(5))) return true;
  // Members still running after five seconds get SIGKILL and another five seconds.
  kill(-group, SIGKILL);
  return wait_until_gone(group, std::chrono::seconds(5));
}

std::optional<Session> Session::start(const Driver& driver, std::string* failure) {
  if (!driver.ready()) {
    *failure = "the driver did not come up";
    return std::nullopt;
  }
  // webkitgtk:browserOptions names the launcher binary and its --automation argument, so creating
  // the session starts the launcher.
  Json capabilities = {
      {"capabilities",
       {{"alwaysMatch",
         {{"webkitgtk:browserOptions",
           {{"binary", VELDRIN_AUTOMATION_LAUNCHER}, {"args", Json::array({"--automation"})}}}}}}}};
  Reply reply = http_request("POST", driver.base() + "/session", &capabilities);
  // Both a 200 status and a string sessionId are required; the failure text is the status followed
  // by the body, with status 0 when the driver did not answer.
  if (reply.status != 200 || !reply.body["value"]["sessionId"].is_string()) {
    *failure = std::to_string(reply.status) + " " + reply.body.dump();
    return std::nullopt;
  }
  return Session(driver.base(), reply.body["value"]["sessionId"].get<std::string>());
}

Reply Session::command(const std::string& method, const std::string& path, const Json* body) const {
  return http_request(method, base_ + "/session/" + id_ + path, body);
}

std::string Session::find(const std::string& strategy, const std::string& value) const {
  Json query = {{"using", strategy}, {"value", value}};
  Reply reply = command("POST", "/element", &query);
  // A non-200 answer, or a value without a string under the element key, yields "".
  if (reply.status != 200 || !reply.body["value"][kElementKey].is_string()) return "";
  return reply.body["value"][kElementKey].get<std::string>();
}

std::string Session::wait_for(const std::string& strategy, const std::string& value,
                              std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::string element = find(strategy, value);
    // The deadline is checked only after a search, so even a zero timeout searches once.
    if (!element.empty() || std::chrono::steady_clock::now() > deadline) return element;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

std::string Session::find_css(const std::string& selector) const {
  return find("css selector", selector);
}

std::string Session::find_xpath(const std::string& xpath) const { return find("xpath", xpath); }

std::string Session::wait_for_css(const std::string& selector,
                                  std::chrono::milliseconds timeout) const {
  return wait_for("css selector", selector, timeout);
}

std::string Session::wait_for_xpath(const std::string& xpath,
                                    std::chrono::milliseconds timeout) const {
  return wait_for("xpath", xpath, timeout);
}

bool Session::type(const std::string& element, const std::string& text) const {
  Json keys = {{"text", text}};
  return command("POST", "/element/" + element + "/value", &keys).status == 200;
}

bool Session::click(const std::string& element) const {
  // The click is sent with an empty JSON object as its body, not with no body.
  Json none = Json::object();
  return command("POST", "/element/" + element + "/click", &none).status == 200;
}

bool Session::selected(const std::string& element) const {
  Reply reply = command("GET", "/element/" + element + "/selected");
  // Comparing with true makes a missing or non-boolean value read as not selected.
  return reply.status == 200 && reply.body["value"] == true;
}

std::string Session::inner_text(const std::string& element) const {
  // Passing the reference as {elementKey: ref} makes the driver give the script the element itself
  // as arguments[0].
  Json script = {{"script", "return arguments[0].innerText;"},
                 {"args", Json::array({{{kElementKey, element}}})}};
  Reply reply = command("POST", "/execute/sync", &script);
  return reply.body["value"].is_string() ? reply.body["value"].get<std::string>() : "";
}

std::string Session::page_text() const {
  Json script = {{"script", "return document.body ? document.body.innerText : '';"},
                 {"args", Json::array()}};
  Reply reply = command("POST", "/execute/sync", &script);
  // When the script yields no string, the raw answer is returned, so a failure message still shows
  // what the driver said.
  return reply.body["value"].is_string() ? reply.body["value"].get<std::string>()
                                         : reply.body.dump();
}

void Session::end() {
  // Clearing id_ afterwards makes a second end() send nothing.
  if (id_.empty()) return;
  command("DELETE", "");
  id_.clear();
}

Json run_script(const Session& session, const std::string& script, Json args) {
  Json body = {{"script", script}, {"args", std::move(args)}};
  Reply reply = session.command("POST", "/execute/sync", &body);
  // The value is returned whenever the body is an object, even with a non-200 status.
  return reply.body.is_object() ? reply.body["value"] : Json();
}

Json run_async(const Session& session, const std::string& script, Json args) {
  Json body = {{"script", script}, {"args", std::move(args)}};
  Reply reply = session.command("POST", "/execute/async", &body);
  // A non-200 answer is wrapped under "webdriver", so callers can tell a driver error from a
  // script's value.
  return reply.status == 200 ? reply.body["value"] : Json{{"webdriver", reply.body}};
}

}  // namespace veldrin::e2e
