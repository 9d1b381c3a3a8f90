/*
 * Runs the local web API as a child process and finds its address from what it prints. The
 * constructor forks, points the child's stdout at a pipe and execs node with the demo release. It
 * then reads until the "Demo accounts" line appears or 20 seconds pass, and takes the API origin
 * from the output; on any failure it records the reason in failure_ instead. The destructor ends
 * and reaps the child, and http_get fetches a URL with libcurl.
 */
#include "demo_release/demo_services.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <regex>

namespace veldrin::testing {

DemoServices::DemoServices() {
  int out[2];
  // O_CLOEXEC closes both pipe ends at exec, while the dup2 copy on stdout stays open because dup2
  // does not carry the flag.
  if (pipe2(out, O_CLOEXEC) != 0) {
    failure_ = "no pipe";
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    // The kernel sends SIGKILL to the child if the test process dies first, so no server outlives
    // the test.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(out[1], STDOUT_FILENO);
    // Port 0 asks the system for a free port, which is why the address has to be read back from
    // the output.
    const char* argv[] = {VELDRIN_NODE,     VELDRIN_LOCAL_API,         "--port", "0",
                          "--demo-release", VELDRIN_DEMO_RELEASE_JSON, nullptr};
    execv(argv[0], const_cast<char* const*>(argv));
    // If exec fails, the child exits at once, the parent reads end of file and records the output
    // so far as the failure.
    _exit(127);
  }
  // The parent must close its own write end, or read would never see end of file when the child
  // exits and would wait for the full deadline.
  close(out[1]);
  if (pid_ < 0) {
    close(out[0]);
    failure_ = "no fork";
    return;
  }
  // The accounts are printed last, after both servers listen.
  std::string output;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (output.find("Demo accounts") == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd readable{out[0], POLLIN, 0};
    char buffer[4096];
    ssize_t got = 0;
    // Running out of time, a poll timeout or error, and end of file or a read error all end the
    // wait with a failure.
    if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0 ||
        (got = read(out[0], buffer, sizeof buffer)) <= 0) {
      failure_ = "the local web API did not start: " + output;
      break;
    }
    output.append(buffer, static_cast<std::size_t>(got));
  }
  close(out[0]);
  std::smatch match;
  if (failure_.empty() &&
      std::regex_search(output, match,
                        std::regex("Local web API on (http://127\\.0\\.0\\.1:\\d+)"))) {
    api_origin_ = match[1];
  } else if (failure_.empty()) {
    failure_ = "no address in: " + output;
  }
}

DemoServices::~DemoServices() {
  // pid_ is -1 if the pipe failed and negative if fork failed; in both cases there is no child to
  // stop.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  // The wait is retried after EINTR so the child is reaped rather than left as a zombie.
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

std::string http_get(const std::string& url) {
  CURL* easy = curl_easy_init();
  if (easy == nullptr) return {};
  std::string body;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  // "*" skips any proxy from the environment for every host, so loopback requests go straight to
  // the server.
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
  // An HTTP status of 400 or above becomes a curl error, so the caller gets "" instead of an error
  // body.
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(
      easy, CURLOPT_WRITEFUNCTION,
      +[](char* data, std::size_t size, std::size_t count, void* user) {
        static_cast<std::string*>(user)->append(data, size * count);
        return size * count;
      });
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  CURLcode result = curl_easy_perform(easy);
  curl_easy_cleanup(easy);
  return result == CURLE_OK ? body : std::string();
}

}  // namespace veldrin::testing
