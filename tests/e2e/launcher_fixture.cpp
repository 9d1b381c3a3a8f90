/*
 * Guards each launcher test: SetUp skips it, or fails it under CI, when missing_desktop() names
 * something absent, and TearDown removes every folder fresh_folder made.
 */
#include "launcher_fixture.h"

#include <stdlib.h>

#include <string>

#include "support/private_bus.h"
#include "webdriver_client.h"

namespace veldrin::e2e {

void LauncherTest::SetUp() {
  if (std::string missing = missing_desktop(); !missing.empty()) {
    if (testing::running_under_ci()) FAIL() << missing << " under CI";
    GTEST_SKIP() << missing;
  }
  VELDRIN_REQUIRE_PRIVATE_KEYRING();
}

void LauncherTest::TearDown() {
  for (const std::filesystem::path& folder : folders_) std::filesystem::remove_all(folder);
}

std::filesystem::path LauncherTest::fresh_folder(const std::string& name) {
  std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
  // mkdtemp rewrites the six X's in place, so the path recorded below is the folder actually
  // created.
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return folders_.emplace_back(pattern);
}

}  // namespace veldrin::e2e
