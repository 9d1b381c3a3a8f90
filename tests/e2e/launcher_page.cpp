/*
 * Reads the demo release file to start the local web API with it before each DemoReleaseTest, and
 * offers page steps: navigating within the page's own origin and polling an element's text. SetUp
 * runs the base checks first and returns when they skipped or failed the test, so no server is
 * started for a test that will not run.
 */
#include "launcher_page.h"

#include <fstream>
#include <thread>

namespace veldrin::e2e {

int demo_files_port(const std::string& demo_release_json) {
  std::ifstream release_file(demo_release_json);
  // The parse is asked not to throw, so a missing or malformed file falls through the checks below
  // to 0.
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

bool open_path(const Session& session, const std::string& path) {
  const std::string origin = run_script(session, "return location.origin;").get<std::string>();
  Json target = {{"url", origin + path}};
  return session.command("POST", "/url", &target).status == 200;
}

bool wait_for_text(const Session& session, const std::string& selector, const std::string& text,
                   std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const std::string element = session.find_css(selector);
    if (!element.empty() && session.inner_text(element) == text) return true;
    // The deadline is checked only after a look, so even a zero timeout makes one attempt.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace veldrin::e2e
