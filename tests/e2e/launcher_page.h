#pragma once
// Steps the launcher flows share: the local web API with the test build's demo release, the
// sign-in form, texts awaited on the page, and the launcher's window saved as a screenshot.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "webdriver_client.h"

namespace veldrin::e2e {

// Skips (fails under CI) without a desktop, the driver or a keyring on a private bus, whose
// home and XDG folders the driver and the launcher inherit.
class LauncherFlow : public ::testing::Test {
 protected:
  void SetUp() override;
};

// tools/local-api on the test build's port with the build's demo release, whose file server
// takes the release's own port; both end with this object or with the test process.
class DemoReleaseApi {
 public:
  DemoReleaseApi(const std::string& source_dir, const std::string& demo_release_json, int port);
  ~DemoReleaseApi();
  DemoReleaseApi(const DemoReleaseApi&) = delete;
  DemoReleaseApi& operator=(const DemoReleaseApi&) = delete;

  const std::string& failure() const { return failure_; }  // "" once both answer
  const std::string& origin() const { return origin_; }

 private:
  int pid_ = 0;
  std::string origin_;
  std::string failure_;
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
