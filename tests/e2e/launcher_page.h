#pragma once
// Steps the launcher flows on the demo release share: where the test build's demo release
// serves its files, the page's own paths, and texts awaited on the page.

#include <chrono>
#include <memory>
#include <string>

#include "launcher_fixture.h"
#include "launcher_session.h"
#include "local_api_process.h"
#include "webdriver_client.h"

namespace veldrin::e2e {

// The port of the demo release's file server, as its release file says; 0 when the file
// holds no demo release.
int demo_files_port(const std::string& demo_release_json);

// A launcher test on the test build's demo release: before it runs, the local web API on the
// page's port, started with the release, whose file server takes the release's own port.
class DemoReleaseTest : public LauncherTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  const LocalApiProcess& api() const { return *api_; }
  // The release file's "game": what the page is told is published.
  const Json& release() const { return release_; }

 private:
  std::unique_ptr<LocalApiProcess> api_;
  Json release_;
};

// Loads the page anew at that path of its own origin.
bool open_path(const Session& session, const std::string& path);

// Whether the element's text became exactly `text` before the deadline.
bool wait_for_text(const Session& session, const std::string& selector, const std::string& text,
                   std::chrono::milliseconds timeout);

}  // namespace veldrin::e2e
