#pragma once
// What every test of the real launcher needs before it starts the driver: a desktop with
// WebKitWebDriver, and a keyring on a private bus whose home and XDG folders the driver and
// the launcher inherit, so the page's session check never reaches the desktop's own keyring.

#include <gtest/gtest.h>

namespace veldrin::e2e {

// Skips the test without them; under CI it fails instead.
class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

}  // namespace veldrin::e2e
