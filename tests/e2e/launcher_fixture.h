#pragma once
// What every test of the real launcher needs before it starts the driver: a desktop with
// WebKitWebDriver, and a keyring on a private bus whose home and XDG folders the driver and
// the launcher inherit, so the page's session check never reaches the desktop's own keyring.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace veldrin::e2e {

// Skips the test without them; under CI it fails instead.
class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new empty folder under the temporary folder whose path the keyboard can type (name and
  // six random characters), removed with what is in it when the test ends; empty when none
  // could be made.
  std::filesystem::path fresh_folder(const std::string& name);

 private:
  std::vector<std::filesystem::path> folders_;
};

}  // namespace veldrin::e2e
