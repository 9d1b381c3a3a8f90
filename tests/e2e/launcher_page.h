#pragma once
// Steps the launcher flows share: where the test build's demo release serves its files, the
// sign-in form, texts awaited on the page, and the launcher's window saved as a screenshot.

#include <chrono>
#include <memory>
#include <string>

#include "launcher_fixture.h"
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

// Waits for the sign-in form, then signs in without "Remember me"; "" once an element matching
// `shown` (by default the launcher shell's navigation) is there, else what the page shows.
std::string sign_in(const Session& session, const std::string& user, const std::string& password,
                    const std::string& shown = "nav[aria-label='Main navigation']");

// Loads the page anew at that path of its own origin.
bool open_path(const Session& session, const std::string& path);

// Whether the element's text became exactly `text` before the deadline.
bool wait_for_text(const Session& session, const std::string& selector, const std::string& text,
                   std::chrono::milliseconds timeout);

// The launcher's window once the page's finite animations have ended, saved under the build's
// screenshots folder; false when it could not be saved.
bool save_launcher_window(const Driver& driver, const Session& session, const std::string& name);

}  // namespace veldrin::e2e
