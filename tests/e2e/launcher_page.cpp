#include "launcher_page.h"

#include <filesystem>
#include <fstream>
#include <thread>

#include "window_capture.h"

namespace veldrin::e2e {

namespace {

using std::chrono::milliseconds;

// The port the test build's page calls its web API on.
constexpr int kApiPort = 47810;
constexpr const char* kIdentifierField = "input[name='identifier']";
constexpr const char* kPasswordField = "input[name='password'][type='password']";
constexpr const char* kSignIn = "//form//button[@type='submit' and normalize-space(.)='Sign in']";

Json run_script(const Session& session, const std::string& script, Json args = Json::array()) {
  Json body = {{"script", script}, {"args", std::move(args)}};
  return session.command("POST", "/execute/sync", &body).body["value"];
}

}  // namespace

int demo_files_port(const std::string& demo_release_json) {
  std::ifstream release_file(demo_release_json);
  const Json release = Json::parse(release_file, nullptr, false);
  if (!release.is_object() || !release["files"]["port"].is_number_integer()) return 0;
  return release["files"]["port"].get<int>();
}

void DemoReleaseTest::SetUp() {
  LauncherTest::SetUp();
  if (IsSkipped() || HasFatalFailure()) return;
  const int files_port = demo_files_port(VELDRIN_DEMO_RELEASE_JSON);
  ASSERT_NE(files_port, 0) << "no demo release in " << VELDRIN_DEMO_RELEASE_JSON;
  std::ifstream release_file(VELDRIN_DEMO_RELEASE_JSON);
  release_ = Json::parse(release_file, nullptr, false)["game"];
  api_ = std::make_unique<LocalApiProcess>(
      VELDRIN_SOURCE_DIR, kApiPort,
      std::vector<std::string>{"--demo-release", VELDRIN_DEMO_RELEASE_JSON},
      std::vector<int>{files_port});
  ASSERT_EQ(api_->failure(), "");
}

void DemoReleaseTest::TearDown() {
  api_.reset();
  LauncherTest::TearDown();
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
